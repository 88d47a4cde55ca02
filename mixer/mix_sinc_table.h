// The windowed sinc kernels of the quality path: Kaiser-windowed sinc tables, one per band of
// steps, whose cut-off follows the step so that a voice played faster than the output rate is
// low-passed below the output's Nyquist frequency before it is resampled.
#pragma once
#include <cstdint>

struct ZSS_SincBand {
    uint64_t MaxStep;      // 16.16: steps up to this one use the band
    uint32_t Taps;         // a multiple of 8
    uint32_t PhaseShift;   // a position's 16-bit fraction >> PhaseShift is its phase
    const float* Coefficients;  // phases x Taps; tap j of a position p reads point
                                // floor(p) - (Taps / 2 - 1) + j
};

constexpr uint32_t ZSS_SINC_BANDS = 7;
constexpr uint32_t ZSS_SINC_BASE_TAPS = 16;
// The most points a kernel reads on either side of a position: the padding of a sample copy.
constexpr uint32_t ZSS_SINC_MAX_REACH = 64;

// The tables, computed once per process on first use (outside the periodic path: the mixer
// asks at its start). Steps above the last band's use the last band.
const ZSS_SincBand* ZSS_SincBands();
const ZSS_SincBand& ZSS_SincBandFor(const ZSS_SincBand* bands, uint64_t step);
