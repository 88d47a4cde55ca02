// The WAV sink, through libsndfile: 16-bit signed or 8-bit unsigned PCM, as the frames come.
#include <cstring>
#include <sndfile.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"

static constexpr uint32_t ChunkFrames = 1024;

static SNDFILE* File(ZSS_AudioSink* sink) { return static_cast<SNDFILE*>(sink->Handle); }

// libsndfile takes items in host order; our frames are little-endian bytes (or unsigned bytes),
// so they pass through a small buffer of shorts, which libsndfile turns back into the file's form.
static bool WavWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    const uint8_t* bytes = static_cast<const uint8_t*>(frames);
    uint32_t channels = sink->Format.Channels;
    short chunk[ChunkFrames * 2];
    while (frameCount > 0) {
        uint32_t n = frameCount < ChunkFrames ? frameCount : ChunkFrames;
        uint32_t items = n * channels;
        for (uint32_t i = 0; i < items; ++i) {
            if (sink->Format.Bits == 16)
                chunk[i] = static_cast<short>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
            else
                chunk[i] = static_cast<short>((bytes[i] - 128) * 256);
        }
        if (sf_writef_short(File(sink), chunk, n) != static_cast<sf_count_t>(n)) return false;
        bytes += items * (sink->Format.Bits / 8u);
        frameCount -= n;
    }
    return true;
}

static void WavClose(ZSS_AudioSink* sink) {
    if (File(sink) != nullptr) sf_close(File(sink));
    sink->Handle = nullptr;
}

static const ZSS_AudioSinkOps WavOps = {ZSS_AudioKind::Wav, WavWrite, WavClose};

ZSS_AudioSink* ZSS_AudioOpenWav(const char* path, const ZSS_AudioFormat& format) {
    if (path == nullptr || !ZSS_AudioFormatValid(format)) return nullptr;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(format.Rate);
    info.channels = format.Channels;
    info.format = SF_FORMAT_WAV | (format.Bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (file == nullptr) return nullptr;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&WavOps, format);
    sink->Handle = file;
    return sink;
}
