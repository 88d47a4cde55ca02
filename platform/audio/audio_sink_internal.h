// The sink record and the routine table each kind of sink fills.
#pragma once
#include <cstdint>
#include <string>
#include "platform/audio/audio_sink.h"

struct ZSS_AudioSinkOps {
    ZSS_AudioKind Kind;
    bool (*Write)(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount);
    void (*Close)(ZSS_AudioSink* sink);
    // True while the device's own buffer is full, so that its blocking holds the writer back.
    // Null for sinks without a clock of their own.
    bool (*Holding)(ZSS_AudioSink* sink);
};

struct ZSS_AudioSink {
    const ZSS_AudioSinkOps* Ops;
    ZSS_AudioFormat Format;
    void* Handle;  // the kind's own: snd_pcm_t*, the WAV file's record, or nothing
    int Fd;
    bool Failed;
    char Failure[128];   // why, for messages
    std::string NoticeName;  // when set, a failure is reported on standard error under this name
    void (*Pace)(ZSS_AudioSink* sink);  // after each write, when the machine clock paces the sink
    uint64_t FramesWritten;
    int64_t PaceStartNs;  // the machine time at which frame 0 was due; moves as the pace restarts
    uint64_t BufferNs;    // what the device itself holds ahead of what it plays (ALSA's buffer)
};

ZSS_AudioSink* ZSS_AudioNewSink(const ZSS_AudioSinkOps* ops, const ZSS_AudioFormat& format);
bool ZSS_AudioFormatValid(const ZSS_AudioFormat& format);
uint32_t ZSS_AudioFrameBytes(const ZSS_AudioFormat& format);

// How long a paced sink waits after a write at machine time `nowNs` so as to stay at most its
// lead ahead. Restarts the pace where the writer fell behind, or where a device that blocks by
// itself runs a little ahead of the machine's clock.
uint64_t ZSS_AudioPaceWaitNs(ZSS_AudioSink* sink, uint64_t nowNs);
