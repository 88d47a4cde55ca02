// The windowed sinc on WebAssembly's 128-bit vectors: eight taps a step in two sums of four (no
// fused multiply-add there), and four frames' sums reduced together. Compiled only into a build
// that has the vectors throughout (-msimd128); every other build keeps the scalar kernel.
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include "mixer/mix_interpolate.h"

namespace {

// A point as a float, exactly: added to the bits of 1.5 x 2^23 it is that float plus the point
// (which is far below 2^22), and 1.5 x 2^23 taken away again leaves it. The compiler would make
// a conversion of widened 16-bit lanes into one of 16-bit lanes, which it does lane by lane.
inline v128_t PointsToFloats(v128_t values) {
    constexpr int32_t bits = 0x4B400000;
    constexpr float base = 12582912.0f;
    return wasm_f32x4_sub(wasm_i32x4_add(values, wasm_i32x4_const_splat(bits)), wasm_f32x4_const_splat(base));
}

// Eight points from `index` on, as floats, in two vectors of four.
template <bool Wide>
inline void SincPoints8(const uint8_t* points, int64_t index, v128_t& low, v128_t& high) {
    const v128_t words = Wide ? wasm_v128_load(points + 2 * index) : wasm_i16x8_load8x8(points + index);
    low = PointsToFloats(wasm_i32x4_extend_low_i16x8(words));
    high = PointsToFloats(wasm_i32x4_extend_high_i16x8(words));
}

// One frame's four partial sums; Taps is the band's when known at compile time (the common 16),
// 0 for any multiple of 8.
template <bool Wide, uint32_t Taps>
inline v128_t SincFrame(const ZSS_SincBand& band, const uint8_t* points, uint64_t position) {
    const uint32_t taps = Taps != 0 ? Taps : band.Taps;
    const int64_t first = static_cast<int64_t>(position >> 16) - (taps / 2 - 1);
    const float* c = band.Coefficients + static_cast<size_t>((position & 0xFFFF) >> band.PhaseShift) * taps;
    v128_t low, high;
    SincPoints8<Wide>(points, first, low, high);
    v128_t a = wasm_f32x4_mul(low, wasm_v128_load(c));
    v128_t b = wasm_f32x4_mul(high, wasm_v128_load(c + 4));
    for (uint32_t j = 8; j < taps; j += 8) {
        SincPoints8<Wide>(points, first + j, low, high);
        a = wasm_f32x4_add(a, wasm_f32x4_mul(low, wasm_v128_load(c + j)));
        b = wasm_f32x4_add(b, wasm_f32x4_mul(high, wasm_v128_load(c + j + 4)));
    }
    return wasm_f32x4_add(a, b);
}

inline float SincReduce1(v128_t acc) {
    const v128_t s = wasm_f32x4_add(acc, wasm_i32x4_shuffle(acc, acc, 2, 3, 2, 3));
    return wasm_f32x4_extract_lane(wasm_f32x4_add(s, wasm_i32x4_shuffle(s, s, 1, 1, 1, 1)), 0);
}

// The sums of four frames' partial sums, in frame order.
inline v128_t SincReduce4(const v128_t* a) {
    const v128_t s01 = wasm_f32x4_add(wasm_i32x4_shuffle(a[0], a[1], 0, 4, 1, 5), wasm_i32x4_shuffle(a[0], a[1], 2, 6, 3, 7));
    const v128_t s23 = wasm_f32x4_add(wasm_i32x4_shuffle(a[2], a[3], 0, 4, 1, 5), wasm_i32x4_shuffle(a[2], a[3], 2, 6, 3, 7));
    return wasm_f32x4_add(wasm_i32x4_shuffle(s01, s23, 0, 1, 4, 5), wasm_i32x4_shuffle(s01, s23, 2, 3, 6, 7));
}

template <bool Wide, uint32_t Taps>
uint64_t SincRunTaps(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    const ZSS_SincBand& band = *run.Band;
    const uint64_t step = run.Step;
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        v128_t acc[4];
        for (int k = 0; k < 4; ++k) {
            acc[k] = SincFrame<Wide, Taps>(band, run.Points, position);
            position += step;
        }
        wasm_v128_store(out + f, SincReduce4(acc));
    }
    for (; f < frames; ++f) {
        out[f] = SincReduce1(SincFrame<Wide, Taps>(band, run.Points, position));
        position += step;
    }
    return position;
}

template <bool Wide>
uint64_t SincRun(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    if (run.Band->Taps == ZSS_SINC_BASE_TAPS) return SincRunTaps<Wide, ZSS_SINC_BASE_TAPS>(run, position, out, frames);
    return SincRunTaps<Wide, 0>(run, position, out, frames);
}

}  // namespace

uint64_t ZSS_SincRunWasmNarrow(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    return SincRun<false>(run, position, out, frames);
}

uint64_t ZSS_SincRunWasmWide(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    return SincRun<true>(run, position, out, frames);
}
#endif
