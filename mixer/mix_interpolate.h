// The quality path's interpolating kernels: one run of frames of one voice, read from a padded
// sample copy (or, for the nearest point, from any points) into floats in the points' own units.
// A table holds one routine per interpolation and sample width; the windowed sinc has a scalar
// form and, where the processor has AVX2 and FMA, a vector form, chosen at the mixer's start (a
// WebAssembly build with 128-bit vectors has a vector form of its own, always there).
#pragma once
#include <cstdint>

#include "mixer/mix_quality.h"
#include "mixer/mix_sinc_table.h"

struct ZSS_KernelRun {
    const uint8_t* Points;       // point 0
    uint64_t Step;               // 16.16
    const ZSS_SincBand* Band;    // the sinc's band for this step
};

// Fills out[0..frames) from the positions (16.16) `position`, position + Step, ...; returns the
// position after the last frame. Every position's point lies before the run's end.
using ZSS_KernelRoutine = uint64_t (*)(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames);

struct ZSS_KernelTable {
    ZSS_KernelRoutine Routines[4][2];  // [interpolation][16-bit]
};

// The table for the settings: the vector sinc where it runs and is not refused.
ZSS_KernelTable ZSS_MixKernels(bool scalarSinc);
bool ZSS_MixVectorSincAvailable();

// The vector sinc kernels (mix_sinc_avx2.cpp); only called where ZSS_MixVectorSincAvailable.
uint64_t ZSS_SincRunAvx2Narrow(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames);
uint64_t ZSS_SincRunAvx2Wide(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames);
// The same on WebAssembly's 128-bit vectors (mix_sinc_wasm.cpp), in a build that has them.
uint64_t ZSS_SincRunWasmNarrow(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames);
uint64_t ZSS_SincRunWasmWide(const ZSS_KernelRun& run, uint64_t position, float* out, uint32_t frames);
