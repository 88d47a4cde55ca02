// The raw sink: interleaved PCM straight to a file descriptor (zssrender's `-o -`) or into a
// regular file of its own.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"
#include "platform/audio/output_file.h"

// write may take only part of the bytes, so the loop moves on by what was taken: 1000 stereo
// 16-bit frames are 4000 bytes, and after a write of 1500 the next one starts at byte 1500 with
// 2500 left. Zero frames succeed without a system call.
static bool RawWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    const char* bytes = static_cast<const char*>(frames);
    std::size_t left = static_cast<std::size_t>(frameCount) * ZSS_AudioFrameBytes(sink->Format);
    while (left > 0) {
        ssize_t done = ::write(sink->Fd, bytes, left);
        // A signal came before any byte was taken, so the same bytes are offered again.
        if (done < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin without progress; errno says nothing
        // about that case, hence the fixed text.
        if (done <= 0) {
            const char* why = done < 0 ? std::strerror(errno) : "nothing written";
            std::snprintf(sink->Failure, sizeof sink->Failure, "%s", why);
            return false;
        }
        bytes += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

static void RawClose(ZSS_AudioSink*) {}  // the descriptor belongs to the caller

static void RawFileClose(ZSS_AudioSink* sink) {
    if (sink->Fd >= 0) ::close(sink->Fd);
    sink->Fd = -1;
}

// The two tables differ only in Close, which decides who owns the descriptor. With no Holding
// routine, ZSS_AudioPaceWaitNs goes by the machine clock alone.
static const ZSS_AudioSinkOps RawOps = {ZSS_AudioKind::Raw, RawWrite, RawClose, nullptr};
static const ZSS_AudioSinkOps RawFileOps = {ZSS_AudioKind::Raw, RawWrite, RawFileClose, nullptr};

ZSS_AudioSink* ZSS_AudioOpenRaw(int fd, const ZSS_AudioFormat& format) {
    if (fd < 0 || !ZSS_AudioFormatValid(format)) return nullptr;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&RawOps, format);
    sink->Fd = fd;
    return sink;
}

ZSS_AudioSink* ZSS_AudioOpenRawFile(const char* path, const ZSS_AudioFormat& format, std::string* refusal,
                                    bool keepExisting) {
    if (path == nullptr || !ZSS_AudioFormatValid(format)) {
        if (refusal != nullptr) *refusal = "unusable format";
        return nullptr;
    }
    int fd = ZSS_AudioOpenOutputFile(path, refusal, keepExisting);
    // The reason is already in `refusal`, put there by ZSS_AudioOpenOutputFile.
    if (fd < 0) return nullptr;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&RawFileOps, format);
    sink->Fd = fd;
    return sink;
}

ZSS_AudioSink* ZSS_AudioOpenRawDevice(const char* path, const ZSS_AudioFormat& format, std::string* refusal) {
    // Callers pass strerror(errno) as an argument, so the reason is taken before close can change
    // errno.
    auto refuse = [refusal](const char* why, int fd = -1) -> ZSS_AudioSink* {
        if (refusal != nullptr) *refusal = why;
        if (fd >= 0) ::close(fd);
        return nullptr;
    };
    if (path == nullptr || !ZSS_AudioFormatValid(format)) return refuse("unusable format");
    struct stat info {};
    if (::stat(path, &info) != 0) return refuse(std::strerror(errno));
    if (!S_ISCHR(info.st_mode)) return refuse("not a character device");
    // Never the controlling terminal by accident, and no wait for a device that is not ready.
    int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
    // The name may lead elsewhere since the stat, so the descriptor itself is checked again.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) return refuse("not a character device", fd);
    int flags = ::fcntl(fd, F_GETFL);
    // RawWrite retries only EINTR; left non-blocking, a busy device would fail the sink with
    // EAGAIN instead of making it wait.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(std::strerror(errno), fd);
    // The descriptor was opened here, so the table whose Close releases it is used.
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&RawFileOps, format);
    sink->Fd = fd;
    return sink;
}
