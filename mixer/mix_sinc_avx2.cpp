// The windowed sinc with AVX2 and FMA: eight taps per instruction, and eight frames' sums
// reduced together. Compiled for the whole x86-64 line and run only where the processor has the
// instructions (ZSS_MixVectorSincAvailable); the scalar kernel stays for every other processor.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "mixer/mix_interpolate.h"

#define ZSS_AVX2 __attribute__((target("avx2,fma")))

namespace {
template <bool Wide>
ZSS_AVX2 inline __m256 SincPoints8(const uint8_t* points, int64_t index) {
    if constexpr (Wide) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(points + 2 * index));
        return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(words));
    } else {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(points + index));
        return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(bytes));
    }
}

// One frame's eight partial sums; Taps is the band's when known at compile time (the common
// 16), 0 for any multiple of 8.
template <bool Wide, uint32_t Taps>
ZSS_AVX2 inline __m256 SincFrame(const ZSS_SincBand& band, const uint8_t* points, uint64_t position) {
    const uint32_t taps = Taps != 0 ? Taps : band.Taps;
    const int64_t first = static_cast<int64_t>(position >> 16) - (taps / 2 - 1);
    const float* c = band.Coefficients + size_t{(position & 0xFFFF) >> band.PhaseShift} * taps;
    __m256 acc = _mm256_mul_ps(SincPoints8<Wide>(points, first), _mm256_loadu_ps(c));
    for (uint32_t j = 8; j < taps; j += 8)
        acc = _mm256_fmadd_ps(SincPoints8<Wide>(points, first + j), _mm256_loadu_ps(c + j), acc);
    return acc;
}

ZSS_AVX2 inline float SincReduce1(__m256 acc) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// The sums of eight frames' partial sums, in frame order.
ZSS_AVX2 inline __m256 SincReduce8(const __m256* a) {
    const __m256 t0 = _mm256_hadd_ps(a[0], a[1]), t1 = _mm256_hadd_ps(a[2], a[3]);
    const __m256 t2 = _mm256_hadd_ps(a[4], a[5]), t3 = _mm256_hadd_ps(a[6], a[7]);
    const __m256 u0 = _mm256_hadd_ps(t0, t1), u1 = _mm256_hadd_ps(t2, t3);
    return _mm256_add_ps(_mm256_permute2f128_ps(u0, u1, 0x20), _mm256_permute2f128_ps(u0, u1, 0x31));
}

template <bool Wide, uint32_t Taps>
ZSS_AVX2 uint64_t SincRunTaps(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    const ZSS_SincBand& band = *run.Band;
    const uint64_t step = run.Step;
    uint32_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        __m256 acc[8];
        for (int k = 0; k < 8; ++k) {
            acc[k] = SincFrame<Wide, Taps>(band, run.Points, position);
            position += step;
        }
        _mm256_storeu_ps(out + f, SincReduce8(acc));
    }
    for (; f < frames; ++f) {
        out[f] = SincReduce1(SincFrame<Wide, Taps>(band, run.Points, position));
        position += step;
    }
    return position;
}

template <bool Wide>
ZSS_AVX2 uint64_t SincRun(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    if (run.Band->Taps == ZSS_SINC_BASE_TAPS) return SincRunTaps<Wide, ZSS_SINC_BASE_TAPS>(run, position, out, frames);
    return SincRunTaps<Wide, 0>(run, position, out, frames);
}
}  // namespace

ZSS_AVX2 uint64_t ZSS_SincRunAvx2Narrow(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    return SincRun<false>(run, position, out, frames);
}

ZSS_AVX2 uint64_t ZSS_SincRunAvx2Wide(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames) {
    return SincRun<true>(run, position, out, frames);
}
#endif
