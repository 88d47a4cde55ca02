// The sink record and the routine table each kind of sink fills.
#pragma once
#include <cstdint>
#include <string>
#include "platform/audio/audio_sink.h"

struct ZSS_AudioSinkOps {
    ZSS_AudioKind Kind;
    bool (*Write)(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount);
    void (*Close)(ZSS_AudioSink* sink);
};

struct ZSS_AudioSink {
    const ZSS_AudioSinkOps* Ops;
    ZSS_AudioFormat Format;
    void* Handle;  // the kind's own: snd_pcm_t*, the WAV file's record, or nothing
    int Fd;
    bool Failed;
    char Failure[128];   // why, for messages
    std::string NoticeName;  // when set, a failure is reported on standard error under this name
    bool Paced;
    uint64_t FramesWritten;
    uint64_t PaceStartNs;
};

ZSS_AudioSink* ZSS_AudioNewSink(const ZSS_AudioSinkOps* ops, const ZSS_AudioFormat& format);
bool ZSS_AudioFormatValid(const ZSS_AudioFormat& format);
uint32_t ZSS_AudioFrameBytes(const ZSS_AudioFormat& format);
