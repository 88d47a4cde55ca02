/*
 * Turns a voice's stored points into float frames by one of four interpolation methods, each
 * instantiated for 8-bit and 16-bit points. The kernels share one walk: the upper bits of the
 * 16.16 position pick a point, the low 16 bits weigh its neighbours, and Step moves on. They keep
 * no state, so a caller continues a run by passing the returned position back in. ZSS_MixKernels
 * gathers them into the table through which they are called.
 */
#include "mixer/mix_interpolate.h"

#include <cstring>

// The index is signed because the cubic and sinc kernels reach before point 0 at a run's start, so
// the memory there must be readable. The copy avoids an unaligned 16-bit read.
template <bool Wide>
static inline float KernelPoint(const uint8_t* points, int64_t index) {
    if constexpr (Wide) {
        int16_t value;
        std::memcpy(&value, points + 2 * index, sizeof value);
        return static_cast<float>(value);
    } else {
        return static_cast<float>(static_cast<int8_t>(points[index]));
    }
}

static constexpr float FractionScale = 1.0f / 65536.0f;

template <bool Wide>
static uint64_t NearestKernel(const ZSS_KernelRun& run, uint64_t position, float* __restrict out, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f) {
        out[f] = KernelPoint<Wide>(run.Points, static_cast<int64_t>(position >> 16));
        position += run.Step;
    }
    return position;
}

// Position 0x28000 is point 2 with t = 0.5, so points 10 and 20 at 2 and 3 give 15. Point i + 1 is
// read even when t is 0.
template <bool Wide>
static uint64_t LinearKernel(const ZSS_KernelRun& run, uint64_t position, float* __restrict out, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f) {
        const int64_t i = static_cast<int64_t>(position >> 16);
        const float t = static_cast<float>(position & 0xFFFF) * FractionScale;
        const float a = KernelPoint<Wide>(run.Points, i);
        out[f] = a + (KernelPoint<Wide>(run.Points, i + 1) - a) * t;
        position += run.Step;
    }
    return position;
}

// Catmull-Rom through the two points on either side.
template <bool Wide>
static uint64_t CubicKernel(const ZSS_KernelRun& run, uint64_t position, float* __restrict out, uint32_t frames) {
    for (uint32_t f = 0; f < frames; ++f) {
        const int64_t i = static_cast<int64_t>(position >> 16);
        const float t = static_cast<float>(position & 0xFFFF) * FractionScale;
        const float p0 = KernelPoint<Wide>(run.Points, i - 1), p1 = KernelPoint<Wide>(run.Points, i);
        const float p2 = KernelPoint<Wide>(run.Points, i + 1), p3 = KernelPoint<Wide>(run.Points, i + 2);
        // At t = 0 the cubic gives p1, and at t = 1 the terms add up to p2, so neighbouring
        // segments meet.
        const float a = 1.5f * (p1 - p2) + 0.5f * (p3 - p0);
        const float b = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
        const float c = 0.5f * (p2 - p0);
        out[f] = ((a * t + b) * t + c) * t + p1;
        position += run.Step;
    }
    return position;
}

template <bool Wide>
static uint64_t SincKernel(const ZSS_KernelRun& run, uint64_t position, float* __restrict out, uint32_t frames) {
    const ZSS_SincBand& band = *run.Band;
    const uint32_t taps = band.Taps;
    // With 16 taps this is 7, so the window covers points i - 7 to i + 8.
    const int64_t back = taps / 2 - 1;
    for (uint32_t f = 0; f < frames; ++f) {
        const int64_t first = static_cast<int64_t>(position >> 16) - back;
        // The fraction's top bits choose a row of taps coefficients; the bits shifted out are
        // dropped, not blended between rows.
        const float* c = band.Coefficients + static_cast<size_t>((position & 0xFFFF) >> band.PhaseShift) * taps;
        float sum = 0;
        for (uint32_t j = 0; j < taps; ++j) sum += c[j] * KernelPoint<Wide>(run.Points, first + j);
        out[f] = sum;
        position += run.Step;
    }
    return position;
}

bool ZSS_MixVectorSincAvailable() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available;
#elif defined(__wasm_simd128__)
    return true;
#else
    return false;
#endif
}

ZSS_KernelTable ZSS_MixKernels(bool scalarSinc) {
    // Rows follow the order of ZSS_Interpolation, and the second column is 16-bit.
    ZSS_KernelTable table = {{
        {NearestKernel<false>, NearestKernel<true>},
        {LinearKernel<false>, LinearKernel<true>},
        {CubicKernel<false>, CubicKernel<true>},
        {SincKernel<false>, SincKernel<true>},
    }};
#if defined(__x86_64__) || defined(__i386__)
    if (!scalarSinc && ZSS_MixVectorSincAvailable()) {
        table.Routines[3][0] = ZSS_SincRunAvx2Narrow;
        table.Routines[3][1] = ZSS_SincRunAvx2Wide;
    }
#elif defined(__wasm_simd128__)
    if (!scalarSinc) {
        table.Routines[3][0] = ZSS_SincRunWasmNarrow;
        table.Routines[3][1] = ZSS_SincRunWasmWide;
    }
#else
    (void)scalarSinc;
#endif
    return table;
}
