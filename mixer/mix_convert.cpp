// The block's conversion into the device's format, written straight into its buffer.
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "mixer/mix_shared.h"
#include "mixer/mixer.h"

static inline int32_t Clip(int32_t value) {
    return std::clamp(value >> 8, int32_t{-32768}, int32_t{32767});
}

template <size_t N>
static inline void StoreLittleEndian(uint8_t* out, const int16_t (&words)[N]) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, words, sizeof words);
    } else {
        for (size_t k = 0; k < N; ++k) {
            out[2 * k] = static_cast<uint8_t>(words[k]);
            out[2 * k + 1] = static_cast<uint8_t>(static_cast<uint16_t>(words[k]) >> 8);
        }
    }
}

uint8_t* ZSS_MixOutputBytes(const ZSS_MixerStateRecord& state, uint64_t size) {
    if (state.OutputSelector == 0) return reinterpret_cast<uint8_t*>(state.OutputAddress);
    if (state.OutputAddress > UINT32_MAX || size > UINT32_MAX) return nullptr;
    return ZSS_SelectorAddress(state.OutputSelector, static_cast<uint32_t>(state.OutputAddress),
                               static_cast<uint32_t>(size));
}

void ZSS_MixConvert() {
    if (!ZSS_Mixer().Ready) return;
    const ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    const uint16_t format = state.OutputFormat;
    const uint64_t values = uint64_t{state.BlockFrames} * ((format & ZSS_CAP_STEREO) ? 2 : 1);
    const bool wide = (format & ZSS_CAP_16BIT) != 0;
    uint8_t* out = ZSS_MixOutputBytes(state, values * (wide ? 2 : 1));
    if (out == nullptr) return;
    // Each output sample is no wider than its buffer value, so converting into the mix buffer
    // itself (the no-sound device does) only overwrites values already read.
    const int32_t* in = state.MixBuffer;

    // Chunks go through a local array so that the compiler may vectorise them even though the
    // output can be the buffer itself; each chunk's writes land on values already read.
    constexpr uint64_t kChunk = 8;
    uint64_t i = 0;
#if defined(__SSE2__)
    // The packing instructions saturate exactly as Clip does, in one step for eight values.
    // A chunk's stores cover buffer values before the last ones it loaded, so converting into
    // the mix buffer itself stays right here too. (x86 is little-endian, as the output.)
    const __m128i* from = reinterpret_cast<const __m128i*>(in);
    if (wide) {
        for (; i + 8 <= values; i += 8, from += 2) {
            const __m128i low = _mm_srai_epi32(_mm_loadu_si128(from), 8);
            const __m128i high = _mm_srai_epi32(_mm_loadu_si128(from + 1), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_packs_epi32(low, high));
        }
    } else {
        const __m128i bias = _mm_set1_epi8((format & ZSS_CAP_SIGNED) ? 0 : static_cast<char>(0x80));
        for (; i + 16 <= values; i += 16, from += 4) {
            const __m128i a = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(from), 8),
                                              _mm_srai_epi32(_mm_loadu_si128(from + 1), 8));
            const __m128i b = _mm_packs_epi32(_mm_srai_epi32(_mm_loadu_si128(from + 2), 8),
                                              _mm_srai_epi32(_mm_loadu_si128(from + 3), 8));
            // The high bytes fit a signed byte, so this packing never saturates.
            const __m128i bytes = _mm_packs_epi16(_mm_srai_epi16(a, 8), _mm_srai_epi16(b, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi8(bytes, bias));
        }
    }
#endif
    if (wide) {
        for (; i + kChunk <= values; i += kChunk) {
            int16_t words[kChunk];
            for (uint64_t k = 0; k < kChunk; ++k) words[k] = static_cast<int16_t>(Clip(in[i + k]));
            StoreLittleEndian(out + 2 * i, words);
        }
        for (; i < values; ++i) {
            uint16_t w = static_cast<uint16_t>(Clip(in[i]));
            out[2 * i] = static_cast<uint8_t>(w);
            out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
        }
    } else {
        // Signed output keeps the high byte; unsigned output moves it up by half the range.
        const uint8_t bias = (format & ZSS_CAP_SIGNED) ? 0 : 128;
        for (; i + kChunk <= values; i += kChunk) {
            uint8_t bytes[kChunk];
            for (uint64_t k = 0; k < kChunk; ++k)
                bytes[k] = static_cast<uint8_t>(static_cast<uint8_t>(Clip(in[i + k]) >> 8) + bias);
            std::memcpy(out + i, bytes, sizeof bytes);
        }
        for (; i < values; ++i) out[i] = static_cast<uint8_t>(static_cast<uint8_t>(Clip(in[i]) >> 8) + bias);
    }
}
