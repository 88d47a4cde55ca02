// The raw sink: interleaved PCM straight to a file descriptor (zssrender's `-o -`).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"

static bool RawWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    const char* bytes = static_cast<const char*>(frames);
    std::size_t left = static_cast<std::size_t>(frameCount) * ZSS_AudioFrameBytes(sink->Format);
    while (left > 0) {
        ssize_t done = ::write(sink->Fd, bytes, left);
        if (done < 0 && errno == EINTR) continue;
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

static const ZSS_AudioSinkOps RawOps = {ZSS_AudioKind::Raw, RawWrite, RawClose, nullptr};

ZSS_AudioSink* ZSS_AudioOpenRaw(int fd, const ZSS_AudioFormat& format) {
    if (fd < 0 || !ZSS_AudioFormatValid(format)) return nullptr;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&RawOps, format);
    sink->Fd = fd;
    return sink;
}
