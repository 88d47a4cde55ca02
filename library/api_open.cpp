// Opening and closing the C interface's songs: each song's engine gets its loader, which builds
// the module, and its render device, which takes the module's samples; a refusal names the
// loader's own reason.
#include <cstring>
#include <string_view>

#include "core/device.h"
#include "library/api_state.h"
#include "module/loader.h"
#include "player/player.h"

using namespace zss_api;

namespace {
// Frees a song that did not open, whichever way its opening ended.
struct Opening {
    // Owned here until Finish has registered the song and clears the pointer; until then an early
    // return or an exception in an open call releases it.
    ApiSong* Song = nullptr;
    ~Opening() { ReleaseSong(Song); }
};
}  // namespace

// The code and message for the loader's refusal of `source`, from the kind of reason it gave.
static int LoadFailure(const char* source) {
    // The reason is a view with its own length, so the messages print it with %.*s and do not
    // count on a closing zero.
    const std::string_view reason = ZSS_Loaders().Failure.View();
    const int length = static_cast<int>(reason.size());
    switch (ZSS_Loaders().FailureKind) {
        case ZSS_LoadFailureKind::Memory: return Fail(ZSS_ERROR_MEMORY, "%s: out of memory", source);
        case ZSS_LoadFailureKind::File: return Fail(ZSS_ERROR_FILE, "%s: %.*s", source, length, reason.data());
        case ZSS_LoadFailureKind::Format:
            return Fail(ZSS_ERROR_FORMAT, "%s: not an extended module (.XM): %.*s", source, length, reason.data());
        // Leaves the switch for the message below, which also serves a kind that has no case here.
        case ZSS_LoadFailureKind::Damaged: break;
    }
    return Fail(ZSS_ERROR_DAMAGED, "%s: a truncated, damaged or oversized extended module: %.*s", source, length,
                reason.data());
}

// The device side for the song's loaded module (from `source`, for messages), on its engine.
static int Prepare(ApiSong& song, const char* source) {
    // The device has to run before the module is prepared on it; zss_set_output keeps the same
    // order when it changes the format.
    if (!StartDevice(song.Output)) return Fail(ZSS_ERROR_MEMORY, "%s: out of memory for the render device", source);
    const int code = PrepareModule(song, source);
    if (code == ZSS_ERROR_UNSUPPORTED)
        return Fail(code, "%s: the player cannot play this module (%u channels; it plays at most %u)", source,
                    unsigned{song.Module->ChannelCount}, unsigned{ZSS_ROWBUFFER_CHANNELS});
    // Other failures pass on as they are; only the unsupported case gets its text here, where the
    // channel count is at hand.
    if (code != ZSS_OK) return code;
    // At most 20 characters are taken, so a recorded length of 25 still copies 20.
    PrintableName(song.Module->Name.Chars, song.Module->Name.Length < 20 ? song.Module->Name.Length : 20, song.Name);
    PrintableName(song.Module->Tracker.Chars, song.Module->Tracker.Length, song.Tracker);
    return MakeNames(song, source);
}

// A new song, on an engine of its own.
static int NewOpening(Opening& opening, const char* call) {
    // The guard holds the song from the moment it exists, so no later step has to free it on
    // failure.
    opening.Song = NewSong();
    if (opening.Song == nullptr) return Fail(ZSS_ERROR_MEMORY, "%s: out of memory for the song", call);
    return ZSS_OK;
}

// Takes the result of loading and preparing, and registers the song only if that succeeded. When
// registering fails, the song is still the guard's and goes with it.
static int Finish(Opening& opening, int code, zss_song* handle) {
    if (code == ZSS_OK) code = Register(opening.Song, handle);
    // The registered song must outlive the guard, whose destructor would otherwise release it
    // under a live handle.
    if (code == ZSS_OK) opening.Song = nullptr;
    return code;
}

int zss_open_memory(const void* data, size_t size, zss_song* handle) {
    try {
        // Cleared before anything can fail, so a refused open does not leave an old handle in the
        // caller's variable.
        if (handle != nullptr) *handle = 0;
        if (handle == nullptr) return Fail(ZSS_ERROR_ARGUMENT, "zss_open_memory: no place for the song was given");
        if (data == nullptr && size != 0) return Fail(ZSS_ERROR_ARGUMENT, "zss_open_memory: no data");
        Opening opening;
        int code = NewOpening(opening, "zss_open_memory");
        if (code != ZSS_OK) return code;
        {
            // Loading and preparing work on the new song's engine; the scope ends before Finish
            // registers the song or the guard releases it.
            ZSS_EngineScope on(opening.Song->Engine);
            ZSS_RegisterLoaders();
            const uint8_t* image = static_cast<const uint8_t*>(data);
            // The size is tested first, so empty input, null data included, is refused without
            // asking the loader.
            if (size == 0 || !ZSS_LoaderKnows(image, size))
                code = Fail(ZSS_ERROR_FORMAT, "zss_open_memory: not an extended module (.XM)");
            else if (!ZSS_LoadModuleFromMemory(image, size, opening.Song->Module))
                code = LoadFailure("zss_open_memory");
            else
                code = Prepare(*opening.Song, "zss_open_memory");
        }
        return Finish(opening, code, handle);
    } catch (...) {
        return Escaped("zss_open_memory");
    }
}

int zss_open_file(const char* path, zss_song* handle) {
    try {
        if (handle != nullptr) *handle = 0;
        if (handle == nullptr) return Fail(ZSS_ERROR_ARGUMENT, "zss_open_file: no place for the song was given");
        if (path == nullptr) return Fail(ZSS_ERROR_ARGUMENT, "zss_open_file: no file name");
        const std::size_t length = std::strlen(path);
        // An empty name is a file error, not an argument error, and the length is bounded before
        // the path goes into the ZSS_Text: 255 bytes pass, 256 do not.
        if (length == 0 || length > 255) return Fail(ZSS_ERROR_FILE, "zss_open_file: a file name has 1 to 255 bytes");
        Opening opening;
        int code = NewOpening(opening, "zss_open_file");
        if (code != ZSS_OK) return code;
        {
            ZSS_EngineScope on(opening.Song->Engine);
            ZSS_RegisterLoaders();
            ZSS_Text name;
            name.Assign(path, length);
            // Unlike zss_open_memory, nothing asks beforehand whether the loader knows the data; a
            // wrong format comes back through LoadFailure. The messages name the path instead of
            // the call.
            code = ZSS_LoadModule(name, opening.Song->Module) ? Prepare(*opening.Song, path) : LoadFailure(path);
        }
        return Finish(opening, code, handle);
    } catch (...) {
        return Escaped("zss_open_file");
    }
}

int zss_close(zss_song id) {
    try {
        Call call(id, "zss_close");
        if (call.Song == nullptr) return ZSS_ERROR_NOT_OPEN;
        // The song is closed through the Call that found it, so a handle that yields no song has
        // already returned above.
        call.Close();
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_close");
    }
}
