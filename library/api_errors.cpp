// Error texts of the C interface and each thread's detail of its latest failure.
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>

#include "core/system.h"
#include "library/api_state.h"

// One per thread, as errno: a failing call on one thread leaves another's text alone.
static thread_local char LastError[512];

int zss_api::Fail(int code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(LastError, sizeof LastError, format, arguments);
    va_end(arguments);
    return code;
}

int zss_api::Escaped(const char* call) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return Fail(ZSS_ERROR_MEMORY, "%s: out of memory", call);
    } catch (...) {
        return Fail(ZSS_ERROR_STATE, "%s: an internal failure", call);
    }
}

const char* zss_version(void) { return ZSS_LibraryVersion; }

const char* zss_last_error(void) { return LastError; }

const char* zss_strerror(int error) {
    switch (error) {
    case ZSS_OK: return "no error";
    case ZSS_ERROR_ARGUMENT: return "invalid argument";
    case ZSS_ERROR_BUSY: return "another module is open";
    case ZSS_ERROR_NOT_OPEN: return "no such open module";
    case ZSS_ERROR_FILE: return "the file cannot be read";
    case ZSS_ERROR_FORMAT: return "not an extended module";
    case ZSS_ERROR_DAMAGED: return "truncated or damaged module";
    case ZSS_ERROR_UNSUPPORTED: return "module cannot be played";
    case ZSS_ERROR_STATE: return "not possible once rendering has begun";
    case ZSS_ERROR_MEMORY: return "out of memory";
    default: return "unknown error";
    }
}
