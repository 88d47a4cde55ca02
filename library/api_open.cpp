// Opening and closing the C interface's song: the loader builds the module, the render device
// takes its samples; a failure is told apart afterwards for its message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "core/device.h"
#include "library/api_state.h"
#include "module/loader.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"

// Opens a module from memory or from a file and takes it down again, one song at a time in the
// process. An open first takes the claim, then has the loader build the module and hands it to
// Prepare, which starts the render device, prepares the player and publishes a new number in
// OpenSong last. Later calls pass that number to ApiFind to reach Song. Before Prepare a failed
// open gives back only the claim; from there on ApiRelease undoes the rest.
ApiSong Song;
std::atomic<zss_song> OpenSong{0};

// Held from the start of an open to the end of the close: a second open, from whichever
// thread, finds it taken and leaves the first song alone.
static std::atomic<bool> Claimed{false};
// Runs on across closes, so the number of a closed song does not match the next one opened.
static zss_song LastSong = 0;

static constexpr ApiOutput DefaultOutput = {44100, 2, 16};

ApiSong* ApiFind(zss_song song, const char* call) {
    // The test for 0 matters because OpenSong is itself 0 while nothing is open. The acquire load
    // pairs with the release store in Prepare, so a caller that sees the number also sees the
    // filled Song.
    if (song == 0 || song != OpenSong.load(std::memory_order_acquire)) {
        ApiFail(ZSS_ERROR_NOT_OPEN, std::string(call) + ": the song is not open");
        return nullptr;
    }
    return &Song;
}

bool ApiStartDevice(const ApiOutput& output) {
    // Blocks that run on to the next player tick: the fewest calls, and the same frames.
    RenderConfigure(output.Rate, output.Channels == 2, output.Bits == 16, true);
    ZSS_DeviceList[1] = &ZSS_RenderDevice;
    ZSS_DeviceCount = 1;
    return ZSS_AutoSelectDevice() && ZSS_InitDevice();
}

void ApiStopDevice() {
    ZSS_DoneDevice();
    ZSS_DeviceList[1] = nullptr;
    ZSS_DeviceCount = 0;
}

// OpenSong goes to 0 first, so ApiFind refuses the old number from here on; the claim goes last,
// so no new open can fill Song while it is being taken down. The player is done with the module
// before it is freed. Prepare also comes here after a failure, with Started still false.
void ApiRelease() {
    OpenSong.store(0, std::memory_order_release);
    if (Song.Started) {
        ZSS_StopModulePlay();
        FollowerStop();
    }
    ZSS_DoneModulePlay();
    ZSS_FreeModule(Song.Module);
    ApiStopDevice();
    Song = ApiSong{};
    Claimed.store(false, std::memory_order_release);
}

bool ApiPrepareModule(ApiSong& song) {
    ZSS_SetPlayerRules(song.Rules);
    return ZSS_InitModulePlay(song.Module);
}

static void CopyName(const ZSS_Module* module, char (&name)[21]) {
    // At most 20 bytes are kept, which leaves name[20] for the terminator. Trailing spaces are
    // dropped: "SONG   " ends with n = 4, and a name of spaces alone becomes empty.
    std::size_t n = 0;
    while (n < module->Name.Length && n < 20 && module->Name.Chars[n] != '\0') ++n;
    while (n > 0 && module->Name.Chars[n - 1] == ' ') --n;
    std::memcpy(name, module->Name.Chars, n);
    name[n] = '\0';
}

// The device side for a loaded module (from `source`, for messages); on failure the module is
// freed and the claim let go.
static int Prepare(ZSS_Module* module, const std::string& source, zss_song* song) {
    Song = ApiSong{};
    Song.Module = module;
    Song.Output = DefaultOutput;
    Song.Volume = 128;
    Song.Rules = ZSS_Rules::System;
    if (!ApiStartDevice(Song.Output)) {
        ApiRelease();
        return ApiFail(ZSS_ERROR_STATE, source + ": the render device did not start");
    }
    if (!ApiPrepareModule(Song)) {
        // The text is built before ApiRelease, which frees the module it reads.
        std::string detail = source + ": the player cannot play this module (" +
                             std::to_string(module->ChannelCount) + " channels; it plays at most " +
                             std::to_string(ZSS_ROWBUFFER_CHANNELS) + ")";
        ApiRelease();
        return ApiFail(ZSS_ERROR_UNSUPPORTED, detail);
    }
    CopyName(module, Song.Name);
    // 0 means no song, so a counter that comes round to 0 steps on to 1.
    if (++LastSong == 0) ++LastSong;
    *song = LastSong;
    OpenSong.store(LastSong, std::memory_order_release);
    return ZSS_OK;
}

static bool Claim(zss_song* song, const char* call, int& code) {
    // Cleared before anything can fail, so a failed open leaves 0 here.
    if (song != nullptr) *song = 0;
    if (song == nullptr) {
        code = ApiFail(ZSS_ERROR_ARGUMENT, std::string(call) + ": no place for the song was given");
        return false;
    }
    bool expected = false;
    if (!Claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        code = ApiFail(ZSS_ERROR_BUSY, std::string(call) +
                                           ": another module is open; one module plays at a time in a process");
        return false;
    }
    ZSS_RegisterLoaders();
    return true;
}

static void Unclaim() { Claimed.store(false, std::memory_order_release); }

int zss_open_memory(const void* data, size_t size, zss_song* song) {
    int code = ZSS_OK;
    if (!Claim(song, "zss_open_memory", code)) return code;
    if (data == nullptr && size != 0) {
        Unclaim();
        return ApiFail(ZSS_ERROR_ARGUMENT, "zss_open_memory: no data");
    }
    const uint8_t* image = static_cast<const uint8_t*>(data);
    // An empty image, even with a null pointer, counts as a wrong format rather than a wrong
    // argument. Asking before loading lets a later load failure be reported as damage.
    if (size == 0 || !ZSS_LoaderKnows(image, size)) {
        Unclaim();
        return ApiFail(ZSS_ERROR_FORMAT, "zss_open_memory: not an extended module (.XM)");
    }
    ZSS_Module* module = nullptr;
    if (!ZSS_LoadModuleFromMemory(image, size, module)) {
        Unclaim();
        return ApiFail(ZSS_ERROR_DAMAGED, "zss_open_memory: a truncated or damaged extended module");
    }
    return Prepare(module, "zss_open_memory", song);
}

// Why the loader refused the file: it could not be read, it is of another kind, or it is damaged.
static int FileFailure(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the fstat check
    // then turns such a path away.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ApiFail(ZSS_ERROR_FILE, "cannot open " + path + ": " + std::generic_category().message(errno));
    struct stat info {};
    int code = ZSS_OK;
    uint8_t prefix[ZSS_IDENTIFY_BYTES];
    ssize_t got = 0;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        code = ApiFail(ZSS_ERROR_FILE, path + " is not a regular file");
    } else if ((got = ::pread(fd, prefix, sizeof prefix, 0)) < 0) {
        code = ApiFail(ZSS_ERROR_FILE, "cannot read " + path + ": " + std::generic_category().message(errno));
    } else if (got == 0 || !ZSS_LoaderKnows(prefix, static_cast<std::size_t>(got))) {
        // An empty file ends here too; a short one is judged by the bytes that pread returned.
        code = ApiFail(ZSS_ERROR_FORMAT, path + " is not an extended module (.XM)");
    } else {
        code = ApiFail(ZSS_ERROR_DAMAGED, path + " is a truncated, damaged or oversized extended module");
    }
    ::close(fd);
    return code;
}

int zss_open_file(const char* path, zss_song* song) {
    int code = ZSS_OK;
    if (!Claim(song, "zss_open_file", code)) return code;
    if (path == nullptr) {
        Unclaim();
        return ApiFail(ZSS_ERROR_ARGUMENT, "zss_open_file: no file name");
    }
    std::size_t length = std::strlen(path);
    if (length == 0 || length > 255) {
        Unclaim();
        return ApiFail(ZSS_ERROR_FILE, "zss_open_file: a file name has 1 to 255 bytes");
    }
    ZSS_Text name;
    name.Assign(path, length);
    ZSS_Module* module = nullptr;
    if (!ZSS_LoadModule(name, module)) {
        Unclaim();
        return FileFailure(path);
    }
    return Prepare(module, path, song);
}

int zss_close(zss_song song) {
    if (ApiFind(song, "zss_close") == nullptr) return ZSS_ERROR_NOT_OPEN;
    ApiRelease();
    return ZSS_OK;
}
