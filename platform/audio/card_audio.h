// Where an emulated card's sound goes: the Sound Blaster's DSP, the GF1 and the OS/2 audio
// system behind DART all play through these. The platform hands in the host sinks
// (ZSS_AudioOpen and its companions); tests may hand in their own.
#pragma once
#include <cstdint>

#include "platform/audio/audio_sink.h"

struct ZSS_CardAudioOps {
    ZSS_AudioSink* (*Open)(const ZSS_AudioFormat& format);
    bool (*Write)(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount);
    void (*Close)(ZSS_AudioSink* sink);
};
