// Error texts of the C interface and the detail of the latest failure.
#include <cstring>

#include "core/system.h"
#include "library/api_state.h"

// One process-wide record, as the rest of the library's state.
static char LastError[512];

int ApiFail(int code, std::string_view detail) {
    std::size_t n = detail.size() < sizeof LastError - 1 ? detail.size() : sizeof LastError - 1;
    std::memcpy(LastError, detail.data(), n);
    LastError[n] = '\0';
    return code;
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
    default: return "unknown error";
    }
}
