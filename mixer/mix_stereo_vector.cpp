// Each 128-bit lane takes four frames whose points lie within eight 16-bit (sixteen 8-bit)
// points of the lane's first one, read as one 16-byte window. A byte shuffle spreads each frame's
// point over the four 16-bit words of its 64-bit pair, and one multiply-add of word pairs makes
// the pair: the low half point x first weight, the high half point x second weight plus the
// point's sign word (weight 1, or 0 with a first weight of 0), which is the borrow that the plain
// loop's 64-bit product takes from a negative low half. A 64-bit add then accumulates exactly
// what the plain loop accumulates.
#include "mixer/mix_stereo_vector.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZSS_MIX_VECTOR_X86 1
#elif defined(__wasm_simd128__)
// WebAssembly's 128-bit vectors, which a build either has throughout or not at all.
#include <wasm_simd128.h>
#define ZSS_MIX_VECTOR_WASM 1
#endif

namespace {

// The plain loop for the frames a window cannot take (the ones near the data's end, a rest of
// fewer frames than a step of the vector loop).
template <bool Wide, bool Fill>
uint64_t StereoTail(const uint8_t* __restrict points, uint64_t pos, uint64_t step, int32_t* __restrict out,
                    uint32_t frames, int64_t weight) {
    unsigned char* pairs = reinterpret_cast<unsigned char*>(out);
    for (uint32_t f = 0; f < frames; ++f) {
        int32_t point;
        if constexpr (Wide) {
            int16_t value;
            std::memcpy(&value, points + 2 * (pos >> 16), sizeof value);
            point = value;
        } else {
            point = static_cast<int8_t>(points[pos >> 16]);
        }
        uint64_t pair = 0;
        if constexpr (!Fill) std::memcpy(&pair, pairs + 8 * size_t{f}, sizeof pair);
        pair += static_cast<uint64_t>(point * weight);
        std::memcpy(pairs + 8 * size_t{f}, &pair, sizeof pair);
        pos += step;
    }
    return pos;
}

// Points a window holds, and the longest step whose four frames stay within one: the fourth
// frame's point lies at most 3 x step + 1 below 65536 units past the first one's.
template <bool Wide>
constexpr uint64_t WindowPoints = Wide ? 8 : 16;
template <bool Wide>
constexpr uint64_t LongestStep = ((WindowPoints<Wide> - 1) * 65536) / 3;

#if defined(ZSS_MIX_VECTOR_X86) || defined(ZSS_MIX_VECTOR_WASM)
// Positions relative to a chunk's first point stay in 32 bits for this many frames at the
// longest step.
constexpr uint32_t ChunkFrames = 8192;

// Full steps of `frames` / `each` frames from `pos` whose window (the last of a step starting
// `lastOffset` frames in) starts at `lastBase` or before; positions only grow, so the last step
// that fits bounds them all, and only a run that reaches the data's end needs the division.
inline uint32_t StepsThatFit(uint64_t pos, uint64_t step, uint32_t frames, uint32_t each, uint32_t lastOffset,
                             uint64_t lastBase) {
    const uint32_t steps = frames / each;
    if (steps == 0 || ((pos + (uint64_t{each} * (steps - 1) + lastOffset) * step) >> 16) <= lastBase) return steps;
    const uint64_t limit = (lastBase + 1) << 16;
    const uint64_t first = pos + uint64_t{lastOffset} * step;
    if (first >= limit) return 0;
    return static_cast<uint32_t>((limit - 1 - first) / (uint64_t{each} * step) + 1);
}

// The words the multiply-add takes for each pair of points, from the block routine's weight (both
// sides' volumes, scaled for 8-bit points): point x first, point x 0 | point x second, sign x
// (first != 0).
template <bool Wide>
int64_t PairWeights(int64_t weight) {
    constexpr uint32_t scale = Wide ? 1 : 256;
    const uint32_t first = static_cast<uint32_t>(static_cast<uint64_t>(weight) & 0xFFFFFFFFu) / scale;
    const uint32_t second = static_cast<uint32_t>(static_cast<uint64_t>(weight) >> 32) / scale;
    return static_cast<int64_t>(uint64_t{first} | (uint64_t{second} << 32) | (uint64_t{first != 0 ? 1u : 0u} << 48));
}
#endif

#if defined(ZSS_MIX_VECTOR_X86)

// Eight frames a step: the frames' positions are kept in the order 0, 1, 4, 5 | 2, 3, 6, 7, so
// that the low lane of the picks serves frames 0-1 and 4-5 and the high lane frames 2-3 and 6-7;
// each window is broadcast to both lanes, and the two results are frames 0-3 and 4-7 in order.
template <bool Wide, bool Fill>
__attribute__((target("avx2"))) uint64_t StereoAvx2(const uint8_t* __restrict points, uint64_t position,
                                                   uint64_t step, int32_t* __restrict out, uint32_t frames,
                                                   int64_t weight, uint32_t readable) {
    constexpr uint32_t size = Wide ? 2 : 1;
    const __m256i weights = _mm256_set1_epi64x(PairWeights<Wide>(weight));
    // Window offsets of each frame's point, from the frames' relative indexes d: 2d, 2d + 1 for
    // 16-bit points; for 8-bit ones a zero low byte under d, so the word is the point x 256.
    const __m256i spread = Wide ? _mm256_set1_epi32(0x0202) : _mm256_set1_epi32(0x0100);
    const __m256i offsets = Wide ? _mm256_set1_epi32(0x0100) : _mm256_set1_epi32(0x0080);
    const __m256i pickLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                             0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i pickHigh = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13,  //
                                              8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    // Each frame's window: frame 0's for frames 0-3, frame 4's for frames 4-7.
    const __m256i windowFrames = _mm256_setr_epi32(0, 0, 2, 2, 0, 0, 2, 2);
    const uint32_t step32 = static_cast<uint32_t>(step);
    const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step32)),
                                             _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const __m256i eightSteps = _mm256_set1_epi32(static_cast<int>(8 * step32));

    uint64_t pos = position;
    uint32_t f = 0;
    if (readable >= WindowPoints<Wide>) {
        const uint64_t lastBase = readable - WindowPoints<Wide>;
        for (;;) {
            // A chunk: positions of its frames relative to its first point.
            const uint32_t chunk = frames - f > ChunkFrames ? ChunkFrames : frames - f;
            const uint32_t groups = StepsThatFit(pos, step, chunk, 8, 4, lastBase);
            __m256i relative = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos & 0xFFFF)), steps);
            __m256i* pairs = reinterpret_cast<__m256i*>(out + 2 * size_t{f});
            for (uint32_t g = 0; g < groups; ++g, pos += 8 * step, pairs += 2) {
                const uint8_t* windowA = points + size * (pos >> 16);
                const uint8_t* windowB = points + size * ((pos + 4 * step) >> 16);
                const __m256i index = _mm256_srli_epi32(relative, 16);
                // Frames against their window's first one: 0..7 (16-bit) or 0..15 (8-bit).
                const __m256i d = _mm256_sub_epi32(index, _mm256_permutevar8x32_epi32(index, windowFrames));
                const __m256i picks = _mm256_add_epi32(_mm256_mullo_epi16(d, spread), offsets);
                __m256i low = _mm256_shuffle_epi8(
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(windowA))),
                    _mm256_shuffle_epi8(picks, pickLow));
                __m256i high = _mm256_shuffle_epi8(
                    _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(windowB))),
                    _mm256_shuffle_epi8(picks, pickHigh));
                low = _mm256_madd_epi16(_mm256_blend_epi16(low, _mm256_srai_epi16(low, 15), 0x88), weights);
                high = _mm256_madd_epi16(_mm256_blend_epi16(high, _mm256_srai_epi16(high, 15), 0x88), weights);
                if constexpr (!Fill) {
                    low = _mm256_add_epi64(low, _mm256_loadu_si256(pairs));
                    high = _mm256_add_epi64(high, _mm256_loadu_si256(pairs + 1));
                }
                _mm256_storeu_si256(pairs, low);
                _mm256_storeu_si256(pairs + 1, high);
                relative = _mm256_add_epi32(relative, eightSteps);
            }
            f += 8 * groups;
            // Done, or a window would pass the data's end.
            if (groups < chunk / 8 || frames - f < 8) break;
        }
    }
    return StereoTail<Wide, Fill>(points, pos, step, out + 2 * size_t{f}, frames - f, weight);
}

// The same design on 128-bit vectors: one window, four frames a step.
template <bool Wide, bool Fill>
__attribute__((target("sse4.1"))) uint64_t StereoSse41(const uint8_t* __restrict points, uint64_t position,
                                                      uint64_t step, int32_t* __restrict out, uint32_t frames,
                                                      int64_t weight, uint32_t readable) {
    constexpr uint32_t size = Wide ? 2 : 1;
    const __m128i weights = _mm_set1_epi64x(PairWeights<Wide>(weight));
    const __m128i spread = Wide ? _mm_set1_epi32(0x0202) : _mm_set1_epi32(0x0100);
    const __m128i offsets = Wide ? _mm_set1_epi32(0x0100) : _mm_set1_epi32(0x0080);
    const __m128i pickLow = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m128i pickHigh = _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const uint32_t step32 = static_cast<uint32_t>(step);
    const __m128i steps = _mm_mullo_epi32(_mm_set1_epi32(static_cast<int>(step32)), _mm_setr_epi32(0, 1, 2, 3));
    const __m128i fourSteps = _mm_set1_epi32(static_cast<int>(4 * step32));
    uint64_t pos = position;
    uint32_t f = 0;
    if (readable >= WindowPoints<Wide>) {
        const uint64_t lastBase = readable - WindowPoints<Wide>;
        for (;;) {
            const uint32_t chunk = frames - f > ChunkFrames ? ChunkFrames : frames - f;
            const uint32_t groups = StepsThatFit(pos, step, chunk, 4, 0, lastBase);
            __m128i relative = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(pos & 0xFFFF)), steps);
            __m128i* pairs = reinterpret_cast<__m128i*>(out + 2 * size_t{f});
            for (uint32_t g = 0; g < groups; ++g, pos += 4 * step, pairs += 2) {
                const __m128i index = _mm_srli_epi32(relative, 16);
                const __m128i d = _mm_sub_epi32(index, _mm_shuffle_epi32(index, 0));
                const __m128i picks = _mm_add_epi32(_mm_mullo_epi16(d, spread), offsets);
                const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + size * (pos >> 16)));
                __m128i low = _mm_shuffle_epi8(window, _mm_shuffle_epi8(picks, pickLow));
                __m128i high = _mm_shuffle_epi8(window, _mm_shuffle_epi8(picks, pickHigh));
                low = _mm_madd_epi16(_mm_blend_epi16(low, _mm_srai_epi16(low, 15), 0x88), weights);
                high = _mm_madd_epi16(_mm_blend_epi16(high, _mm_srai_epi16(high, 15), 0x88), weights);
                if constexpr (!Fill) {
                    low = _mm_add_epi64(low, _mm_loadu_si128(pairs));
                    high = _mm_add_epi64(high, _mm_loadu_si128(pairs + 1));
                }
                _mm_storeu_si128(pairs, low);
                _mm_storeu_si128(pairs + 1, high);
                relative = _mm_add_epi32(relative, fourSteps);
            }
            f += 4 * groups;
            if (groups < chunk / 4 || frames - f < 4) break;
        }
    }
    return StereoTail<Wide, Fill>(points, pos, step, out + 2 * size_t{f}, frames - f, weight);
}
#endif

#if defined(ZSS_MIX_VECTOR_WASM)
// The same design in WebAssembly's instructions, four frames a window and two windows a step,
// in fewer instructions than the SSE4.1 form takes (a swizzle whose indexes are not constants
// costs two on x86): one swizzle picks the four frames' points as 16-bit words, each twice, and
// widening them to 32 bits gives each point its sign word beside it, so that the 16-bit dot
// product with (first, 0 | second, first != 0) makes each pair as the multiply-add does. An
// index of 16 or more picks 0, as pshufb's high bit does.
template <bool Wide, bool Fill>
uint64_t StereoWasm(const uint8_t* __restrict points, uint64_t position, uint64_t step, int32_t* __restrict out,
                    uint32_t frames, int64_t weight, uint32_t readable) {
    constexpr uint32_t size = Wide ? 2 : 1;
    const v128_t weights = wasm_i64x2_splat(PairWeights<Wide>(weight));
    // Each word's window offsets from the frame's relative index d: 2d, 2d + 1 for 16-bit points;
    // for 8-bit ones a zero low byte under d, so the word is the point x 256.
    const v128_t spread = Wide ? wasm_i16x8_const_splat(0x0202) : wasm_i16x8_const_splat(0x0100);
    const v128_t offsets = Wide ? wasm_i16x8_const_splat(0x0100) : wasm_i16x8_const_splat(0x0080);
    const uint32_t step32 = static_cast<uint32_t>(step);
    const v128_t steps = wasm_i32x4_make(0, static_cast<int32_t>(step32), static_cast<int32_t>(2 * step32),
                                         static_cast<int32_t>(3 * step32));
    const v128_t fourSteps = wasm_i32x4_splat(static_cast<int32_t>(4 * step32));
    // Four frames' pairs from the window at `window`, from their positions relative to the chunk.
    auto four = [&](const uint8_t* window, v128_t relative, v128_t* pairs) {
        // Each frame's index (the position's high word) in both its words, less the first frame's.
        const v128_t index = wasm_i16x8_shuffle(relative, relative, 1, 1, 3, 3, 5, 5, 7, 7);
        const v128_t d = wasm_i16x8_sub(index, wasm_i32x4_shuffle(index, index, 0, 0, 0, 0));
        const v128_t picks = wasm_i16x8_add(wasm_i16x8_mul(d, spread), offsets);
        const v128_t words = wasm_i8x16_swizzle(wasm_v128_load(window), picks);
        v128_t low = wasm_i32x4_dot_i16x8(wasm_i32x4_extend_low_i16x8(words), weights);
        v128_t high = wasm_i32x4_dot_i16x8(wasm_i32x4_extend_high_i16x8(words), weights);
        if constexpr (!Fill) {
            low = wasm_i64x2_add(low, wasm_v128_load(pairs));
            high = wasm_i64x2_add(high, wasm_v128_load(pairs + 1));
        }
        wasm_v128_store(pairs, low);
        wasm_v128_store(pairs + 1, high);
    };
    uint64_t pos = position;
    uint32_t f = 0;
    if (readable >= WindowPoints<Wide>) {
        const uint64_t lastBase = readable - WindowPoints<Wide>;
        for (;;) {
            const uint32_t chunk = frames - f > ChunkFrames ? ChunkFrames : frames - f;
            const uint32_t groups = StepsThatFit(pos, step, chunk, 4, 0, lastBase);
            v128_t relative = wasm_i32x4_add(wasm_i32x4_splat(static_cast<int32_t>(pos & 0xFFFF)), steps);
            v128_t* pairs = reinterpret_cast<v128_t*>(out + 2 * size_t{f});
            uint32_t g = 0;
            for (; g + 2 <= groups; g += 2, pos += 8 * step, pairs += 4) {
                four(points + size * (pos >> 16), relative, pairs);
                relative = wasm_i32x4_add(relative, fourSteps);
                four(points + size * ((pos + 4 * step) >> 16), relative, pairs + 2);
                relative = wasm_i32x4_add(relative, fourSteps);
            }
            if (g < groups) {
                four(points + size * (pos >> 16), relative, pairs);
                pos += 4 * step;
            }
            f += 4 * groups;
            if (groups < chunk / 4 || frames - f < 4) break;
        }
    }
    return StereoTail<Wide, Fill>(points, pos, step, out + 2 * size_t{f}, frames - f, weight);
}
#endif

}  // namespace

#if defined(ZSS_MIX_VECTOR_X86)
// Asked of the processor itself when the mixer first needs it, rather than through
// __builtin_cpu_supports, whose start-up routine asks every program start for all it knows.
static ZSS_MixVectorSet AskProcessor() {
    unsigned a, b, c, d;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return ZSS_MixVectorSet::None;
    const bool sse41 = (c & bit_SSE4_1) != 0;
    // AVX2 needs the system to keep the upper halves of the registers (OSXSAVE, XCR0 bits 1-2).
    bool avx2 = false;
    if ((c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0) {
        unsigned low, high;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        if ((low & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d) != 0) avx2 = (b & bit_AVX2) != 0;
    }
    return avx2 ? ZSS_MixVectorSet::Avx2 : sse41 ? ZSS_MixVectorSet::Sse41 : ZSS_MixVectorSet::None;
}
#endif

ZSS_MixVectorSet ZSS_MixBestVectorSet() {
#if defined(ZSS_MIX_VECTOR_X86)
    static const ZSS_MixVectorSet best = AskProcessor();
    return best;
#elif defined(ZSS_MIX_VECTOR_WASM)
    return ZSS_MixVectorSet::Wasm128;
#else
    return ZSS_MixVectorSet::None;
#endif
}

ZSS_MixStereoVectorRun ZSS_MixStereoVectorOn(ZSS_MixVectorSet set, bool wide, bool fill, uint64_t step) {
    if (wide ? step > LongestStep<true> : step > LongestStep<false>) return nullptr;
#if defined(ZSS_MIX_VECTOR_X86)
    static constexpr ZSS_MixStereoVectorRun avx2[2][2] = {
        {StereoAvx2<false, false>, StereoAvx2<false, true>},
        {StereoAvx2<true, false>, StereoAvx2<true, true>},
    };
    static constexpr ZSS_MixStereoVectorRun sse41[2][2] = {
        {StereoSse41<false, false>, StereoSse41<false, true>},
        {StereoSse41<true, false>, StereoSse41<true, true>},
    };
    if (set == ZSS_MixVectorSet::Avx2) return avx2[wide][fill];
    if (set == ZSS_MixVectorSet::Sse41) return sse41[wide][fill];
#elif defined(ZSS_MIX_VECTOR_WASM)
    static constexpr ZSS_MixStereoVectorRun wasm128[2][2] = {
        {StereoWasm<false, false>, StereoWasm<false, true>},
        {StereoWasm<true, false>, StereoWasm<true, true>},
    };
    if (set == ZSS_MixVectorSet::Wasm128) return wasm128[wide][fill];
#else
    (void)set;
    (void)fill;
#endif
    return nullptr;
}

ZSS_MixStereoVectorRun ZSS_MixStereoVector(bool wide, bool fill, uint64_t step) {
    return ZSS_MixStereoVectorOn(ZSS_MixBestVectorSet(), wide, fill, step);
}
