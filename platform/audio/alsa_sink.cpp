// The ALSA sink: the "default" device with soft resampling, so that any card rate (21739 Hz,
// 45454 Hz...) plays at its pitch. On a real device writes block, which paces the emulated cards;
// the machine clock's pace, a buffer further ahead, only holds back a device that never blocks.
#include <alsa/asoundlib.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"

static constexpr unsigned LatencyUs = 100000;

// A machine without sound would otherwise get ALSA's own complaints besides our one notice.
static void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

static snd_pcm_t* Pcm(ZSS_AudioSink* sink) { return static_cast<snd_pcm_t*>(sink->Handle); }

static bool AlsaWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    const uint8_t* bytes = static_cast<const uint8_t*>(frames);
    uint32_t frameBytes = ZSS_AudioFrameBytes(sink->Format);
    int recoveries = 0;
    while (frameCount > 0) {
        snd_pcm_sframes_t done = snd_pcm_writei(Pcm(sink), bytes, frameCount);
        if (done < 0) {
            // Underruns and suspends are recovered (a few times per write at most); other errors end the sink.
            if (++recoveries > 4 || snd_pcm_recover(Pcm(sink), static_cast<int>(done), 1) < 0) return false;
            continue;
        }
        bytes += static_cast<std::size_t>(done) * frameBytes;
        frameCount -= static_cast<uint32_t>(done);
    }
    return true;
}

static void AlsaClose(ZSS_AudioSink* sink) {
    if (Pcm(sink) == nullptr) return;
    if (!sink->Failed) snd_pcm_drain(Pcm(sink));
    snd_pcm_close(Pcm(sink));
    sink->Handle = nullptr;
}

// A device that blocks has its buffer full once a write returns; one that never blocks (the null
// device) reports nothing queued.
static bool AlsaHolding(ZSS_AudioSink* sink) {
    snd_pcm_sframes_t queued = 0;
    if (snd_pcm_delay(Pcm(sink), &queued) < 0 || queued <= 0) return false;
    return static_cast<uint64_t>(queued) * 1'000'000'000u / sink->Format.Rate >= sink->BufferNs / 2;
}

static const ZSS_AudioSinkOps AlsaOps = {ZSS_AudioKind::Alsa, AlsaWrite, AlsaClose, AlsaHolding};

ZSS_AudioSink* ZSS_AudioOpenAlsa(const ZSS_AudioFormat& format) {
    if (!ZSS_AudioFormatValid(format)) return nullptr;
    snd_lib_error_set_handler(QuietAlsa);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    snd_pcm_format_t sampleFormat = format.Bits == 8    ? SND_PCM_FORMAT_U8
                                    : format.Bits == 24 ? SND_PCM_FORMAT_S24_3LE
                                    : format.Bits == 32 ? SND_PCM_FORMAT_FLOAT_LE
                                                        : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm, sampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels, format.Rate,
                           1, LatencyUs) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm, &buffer, &period) < 0) buffer = uint64_t{format.Rate} * LatencyUs / 1000000;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&AlsaOps, format);
    sink->Handle = pcm;
    sink->BufferNs = static_cast<uint64_t>(buffer) * 1'000'000'000u / format.Rate;
    return sink;
}
