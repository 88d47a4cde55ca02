// The block's conversion into the device's format, written straight into its buffer.
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "mixer/mix_shared.h"
#include "mixer/mix_stereo_vector.h"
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

#if defined(__x86_64__) || defined(__i386__)
// Sixteen-bit stereo, eight frames a step on AVX2; returns the frames converted. The packing
// works within lanes, so the words are put back in order across them before the store; the
// stores stay below the loads, as in place they must.
template <bool Turn>
__attribute__((target("avx2"))) static uint64_t ConvertPackedWideAvx2(const int32_t* in, uint8_t* out,
                                                                      uint64_t frames) {
    const __m256i* from = reinterpret_cast<const __m256i*>(in);
    uint64_t f = 0;
    for (; f + 8 <= frames; f += 8, from += 2) {
        __m256i a = _mm256_loadu_si256(from), b = _mm256_loadu_si256(from + 1);
        // Each low half's sign bit, added to the high half of its pair.
        a = _mm256_srai_epi32(_mm256_add_epi32(a, _mm256_slli_epi64(_mm256_srli_epi32(a, 31), 32)), 8);
        b = _mm256_srai_epi32(_mm256_add_epi32(b, _mm256_slli_epi64(_mm256_srli_epi32(b, 31), 32)), 8);
        if constexpr (Turn) {
            a = _mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1));
            b = _mm256_shuffle_epi32(b, _MM_SHUFFLE(2, 3, 0, 1));
        }
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * f), words);
    }
    return f;
}
#endif

#if defined(__wasm_simd128__)
// Sixteen-bit stereo, eight frames a step on WebAssembly's vectors, with the sides' order chosen
// once rather than in each step; returns the frames converted. Each step loads all it reads
// before it stores, and stores below what it loaded, as in place it must.
template <bool Turn>
static uint64_t ConvertPackedWideWasm(const int32_t* in, uint8_t* out, uint64_t frames) {
    auto exact = [](v128_t pairs) {
        // Each low half's sign bit, added to the high half of its pair.
        pairs = wasm_i32x4_shr(wasm_i32x4_add(pairs, wasm_i64x2_shl(wasm_u32x4_shr(pairs, 31), 32)), 8);
        return Turn ? wasm_i32x4_shuffle(pairs, pairs, 1, 0, 3, 2) : pairs;
    };
    uint64_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        const int32_t* from = in + 2 * f;
        const v128_t a = wasm_v128_load(from), b = wasm_v128_load(from + 4);
        const v128_t c = wasm_v128_load(from + 8), d = wasm_v128_load(from + 12);
        wasm_v128_store(out + 4 * f, wasm_i16x8_narrow_i32x4(exact(a), exact(b)));
        wasm_v128_store(out + 4 * f + 16, wasm_i16x8_narrow_i32x4(exact(c), exact(d)));
    }
    return f;
}
#endif

// A packed pair's exact two sums: the high half gets back the borrow of a negative low half.
static inline void UnpackPair(const int32_t* pair, int32_t& first, int32_t& second) {
    first = pair[0];
    second = static_cast<int32_t>(static_cast<uint32_t>(pair[1]) + (static_cast<uint32_t>(pair[0]) >> 31));
}

void ZSS_MixConvertPacked() {
    if (!ZSS_Mixer().Ready) return;
    const ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    const uint16_t format = state.OutputFormat;
    const uint64_t frames = state.BlockFrames;
    const bool wide = (format & ZSS_CAP_16BIT) != 0;
    uint8_t* out = ZSS_MixOutputBytes(state, frames * (wide ? 4 : 2));
    if (out == nullptr) return;
    const int32_t* in = state.MixBuffer;
    const bool turn = state.LeftFirst;
    const uint8_t bias = (format & ZSS_CAP_SIGNED) ? 0 : 128;
    uint64_t f = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (wide && ZSS_MixBestVectorSet() == ZSS_MixVectorSet::Avx2)
        f = turn ? ConvertPackedWideAvx2<true>(in, out, frames) : ConvertPackedWideAvx2<false>(in, out, frames);
#elif defined(__wasm_simd128__)
    if (wide) f = turn ? ConvertPackedWideWasm<true>(in, out, frames) : ConvertPackedWideWasm<false>(in, out, frames);
#endif
#if defined(__SSE2__)
    // As in ZSS_MixConvert: the packing saturates as Clip does, and each step's stores land on
    // buffer values it has already loaded, so the output may be the mix buffer itself.
    const __m128i* from = reinterpret_cast<const __m128i*>(in + 2 * f);
    auto exact = [turn](__m128i pairs) {
        // Each low half's sign bit, added to the high half of its pair.
        pairs = _mm_add_epi32(pairs, _mm_slli_epi64(_mm_srli_epi32(pairs, 31), 32));
        pairs = _mm_srai_epi32(pairs, 8);
        return turn ? _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)) : pairs;
    };
    if (wide) {
        for (; f + 4 <= frames; f += 4, from += 2) {
            const __m128i words = _mm_packs_epi32(exact(_mm_loadu_si128(from)), exact(_mm_loadu_si128(from + 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * f), words);
        }
    } else {
        const __m128i offset = _mm_set1_epi8(static_cast<char>(bias));
        for (; f + 8 <= frames; f += 8, from += 4) {
            const __m128i a = _mm_packs_epi32(exact(_mm_loadu_si128(from)), exact(_mm_loadu_si128(from + 1)));
            const __m128i b = _mm_packs_epi32(exact(_mm_loadu_si128(from + 2)), exact(_mm_loadu_si128(from + 3)));
            const __m128i bytes = _mm_packs_epi16(_mm_srai_epi16(a, 8), _mm_srai_epi16(b, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f), _mm_add_epi8(bytes, offset));
        }
    }
#endif
    for (; f < frames; ++f) {
        int32_t first, second;
        UnpackPair(in + 2 * f, first, second);
        if (turn) std::swap(first, second);
        if (wide) {
            const uint16_t a = static_cast<uint16_t>(Clip(first)), b = static_cast<uint16_t>(Clip(second));
            out[4 * f] = static_cast<uint8_t>(a);
            out[4 * f + 1] = static_cast<uint8_t>(a >> 8);
            out[4 * f + 2] = static_cast<uint8_t>(b);
            out[4 * f + 3] = static_cast<uint8_t>(b >> 8);
        } else {
            out[2 * f] = static_cast<uint8_t>(static_cast<uint8_t>(Clip(first) >> 8) + bias);
            out[2 * f + 1] = static_cast<uint8_t>(static_cast<uint8_t>(Clip(second) >> 8) + bias);
        }
    }
}
