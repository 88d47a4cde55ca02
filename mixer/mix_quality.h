// The mixer's quality settings: interpolation, volume ramping, stereo separation and the gain
// after the mix. The system's own mixer (nearest point, no ramps, full stereo, integer sums)
// stays the default and runs untouched; any other setting, or float output, mixes through the
// quality path (mix_quality_update.cpp), which sums in float.
#pragma once
#include <cstdint>

#include "mixer/mix_sample_copy.h"

enum class ZSS_Interpolation : uint8_t { Nearest, Linear, Cubic, Sinc };

struct ZSS_MixQuality {
    ZSS_Interpolation Interpolation = ZSS_Interpolation::Nearest;
    bool Ramping = false;
    uint16_t Separation = 100;  // percent, 0 (mono) to 200
    float Gain = 1.0f;          // applied to the mix, after every voice is summed
    // The sinc kernel's scalar form even where the processor has the vector one (tests and
    // benchmarks compare the two).
    bool ScalarSinc = false;

    bool IsSystemMix() const {
        return Interpolation == ZSS_Interpolation::Nearest && !Ramping && Separation == 100 && Gain == 1.0f;
    }
};

constexpr uint16_t ZSS_MAX_SEPARATION = 200;

// The engine's quality: the settings the next mixer start takes (and the next sample loads, for
// the copies the interpolating kernels read: a sample loaded under the nearest point has none and
// plays with it), and those copies. Settings changed while a mixer runs change nothing until its
// next start.
struct ZSS_MixQualityRecord {
    ZSS_MixQuality Choice;
    ZSS_SampleCopies Copies;
};

// The record of the engine this thread runs on (core/engine.h).
ZSS_MixQualityRecord& ZSS_MixQualityEngine();
inline ZSS_MixQuality& ZSS_MixQualityChoice() { return ZSS_MixQualityEngine().Choice; }

