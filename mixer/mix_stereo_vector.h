// The stereo voice loop in vector form: the sample points of four frames are picked out of a
// 16-byte window of the sample by one byte shuffle, so that a step of up to a few points per
// frame (nearly every note at 44.1 kHz) mixes several frames per instruction, with exactly the
// packed sums of the plain loop. Chosen at run time: null where the processor lacks the
// instructions (AVX2, or else SSE4.1), or for a step too long for a window. A WebAssembly build
// with 128-bit vectors has its own form of them, chosen when it is compiled.
#pragma once
#include <cstdint>

// Mixes `frames` stereo frames as the plain loop does (packed pairs, 16.16 position) and returns
// the advanced position. `readable` counts the points behind `points`: no window reaches past
// them. `weight` is the packed stereo weight with the 8-bit scale in it.
using ZSS_MixStereoVectorRun = uint64_t (*)(const uint8_t* points, uint64_t position, uint64_t step, int32_t* out,
                                             uint32_t frames, int64_t weight, uint32_t readable);

// The instruction sets a run may use, x86's in rising order; None: the plain loop alone.
// Wasm128: WebAssembly's 128-bit vectors, the only set of a build that has them.
enum class ZSS_MixVectorSet : uint8_t { None, Sse41, Avx2, Wasm128 };
ZSS_MixVectorSet ZSS_MixBestVectorSet();

// The run for the processor's best set, or null for the plain loop.
ZSS_MixStereoVectorRun ZSS_MixStereoVector(bool wide, bool fill, uint64_t step);
// The run on `set`, which the processor must have (tests try each one it has).
ZSS_MixStereoVectorRun ZSS_MixStereoVectorOn(ZSS_MixVectorSet set, bool wide, bool fill, uint64_t step);
