// The quality path's float mix into the device's format. Integer output is the float value times
// 32768 rounded down and clipped, as the system's conversion shifts its sums down: with the
// nearest point and no ramps the bytes are the system mixer's.
#include <cstring>

#include "core/device.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mix_shared.h"

static inline int32_t FloatToWord(float value, float scale) {
    float y = value * scale;
    // Also takes a NaN to the lowest value rather than to an undefined conversion.
    y = y > -32768.0f ? y : -32768.0f;
    y = y < 32767.0f ? y : 32767.0f;
    int32_t i = static_cast<int32_t>(y);
    return i - (static_cast<float>(i) > y ? 1 : 0);
}

static void FloatsToPcm(const float* in, uint8_t* out, uint64_t values, float scale, bool wide, bool signedBytes) {
    constexpr uint64_t Chunk = 64;
    if (wide) {
        for (uint64_t i = 0; i < values; i += Chunk) {
            const uint64_t n = values - i < Chunk ? values - i : Chunk;
            int16_t chunk[Chunk];
            for (uint64_t k = 0; k < n; ++k) chunk[k] = static_cast<int16_t>(FloatToWord(in[i + k], scale));
            std::memcpy(out + 2 * i, chunk, static_cast<size_t>(n) * 2);
        }
        return;
    }
    const uint8_t bias = signedBytes ? 0 : 128;
    for (uint64_t i = 0; i < values; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint8_t>(FloatToWord(in[i], scale) >> 8) + bias);
}

void ZSS_MixConvertFloat(const ZSS_MixerStateRecord& state, const float* mix, uint32_t firstFrame, uint32_t frames,
                         float gain) {
    const uint16_t format = state.OutputFormat;
    const uint64_t channels = (format & ZSS_CAP_STEREO) ? 2 : 1;
    const uint64_t valueBytes = (format & ZSS_CAP_FLOAT) ? 4 : (format & ZSS_CAP_16BIT) ? 2 : 1;
    const uint64_t first = uint64_t{firstFrame} * channels;
    const uint64_t values = uint64_t{frames} * channels;
    uint8_t* base = ZSS_MixOutputBytes(state, (first + values) * valueBytes);
    if (base == nullptr) return;
    uint8_t* out = base + first * valueBytes;

    constexpr uint64_t Chunk = 64;
    if (format & ZSS_CAP_FLOAT) {
        for (uint64_t i = 0; i < values; i += Chunk) {
            const uint64_t n = values - i < Chunk ? values - i : Chunk;
            float chunk[Chunk];
            for (uint64_t k = 0; k < n; ++k) chunk[k] = mix[i + k] * gain;
            std::memcpy(out + 4 * i, chunk, static_cast<size_t>(n) * 4);
        }
        return;
    }
    FloatsToPcm(mix, out, values, gain * 32768.0f, (format & ZSS_CAP_16BIT) != 0, (format & ZSS_CAP_SIGNED) != 0);
}

void ZSS_MixFloatsToPcm(const float* in, uint8_t* out, uint64_t values, bool sixteenBit) {
    FloatsToPcm(in, out, values, 32768.0f, sixteenBit, false);
}
