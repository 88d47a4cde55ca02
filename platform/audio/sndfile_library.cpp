/*
 * Loads libsndfile at run time and hands out its routines as a table of function pointers. The
 * first request opens the library and looks up each routine; the outcome, good or bad, is kept for
 * later requests. The table is given out only when no routine is missing.
 */
#include "platform/audio/sndfile_library.h"

#include <dlfcn.h>

namespace {
struct Loaded {
    ZSS_Sndfile Routines{};
    bool Ready = false;
    std::string Why;
};

// The library's own name for its binary interface, as the linker would have recorded it.
constexpr const char* LibraryName = "libsndfile.so.1";

template <typename Routine>
bool Find(void* library, const char* name, Routine& routine, std::string& why) {
    routine = reinterpret_cast<Routine>(dlsym(library, name));
    // Only the first missing name is kept as the reason.
    if (routine == nullptr && why.empty()) why = std::string(LibraryName) + " has no " + name;
    return routine != nullptr;
}

Loaded Load() {
    Loaded l;
    // Never closed: the routines serve every sound file until the program ends.
    void* library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        l.Why = error != nullptr ? error : std::string("cannot load ") + LibraryName;
        return l;
    }
    ZSS_Sndfile& r = l.Routines;
    // A plain & rather than && runs every lookup even after one fails, so no pointer is left
    // unassigned.
    l.Ready = Find(library, "sf_open_fd", r.OpenFd, l.Why) & Find(library, "sf_format_check", r.FormatCheck, l.Why) &
              Find(library, "sf_write_raw", r.WriteRaw, l.Why) & Find(library, "sf_writef_short", r.WriteShort, l.Why) &
              Find(library, "sf_writef_int", r.WriteInt, l.Why) & Find(library, "sf_writef_float", r.WriteFloat, l.Why) &
              Find(library, "sf_command", r.Command, l.Why) & Find(library, "sf_strerror", r.Error, l.Why) &
              Find(library, "sf_close", r.Close, l.Why);
    return l;
}
}  // namespace

const ZSS_Sndfile* ZSS_SndfileLibrary(std::string* why) {
    // Initialisation of a local static runs once, with other threads waiting for it; a failed load
    // is therefore not tried again.
    static const Loaded loaded = Load();
    if (!loaded.Ready && why != nullptr) *why = loaded.Why;
    return loaded.Ready ? &loaded.Routines : nullptr;
}
