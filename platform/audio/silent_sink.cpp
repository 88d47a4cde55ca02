// The silent sink: takes every frame and keeps nothing.
#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"

static bool SilentWrite(ZSS_AudioSink*, const void*, uint32_t) { return true; }
static void SilentClose(ZSS_AudioSink*) {}

static const ZSS_AudioSinkOps SilentOps = {ZSS_AudioKind::Silent, SilentWrite, SilentClose, nullptr};

ZSS_AudioSink* ZSS_AudioOpenSilent(const ZSS_AudioFormat& format) {
    return ZSS_AudioNewSink(&SilentOps, format);
}
