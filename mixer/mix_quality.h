// The mixer's quality settings: interpolation, volume ramping, stereo separation and the gain
// after the mix. The system's own mixer (nearest point, no ramps, full stereo, integer sums)
// stays the default and runs untouched; any other setting, or float output, mixes through the
// quality path (mix_quality_update.cpp), which sums in float.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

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

// The interpolation a name gives: nearest, linear, cubic or sinc. False for any other name.
inline bool ZSS_InterpolationNamed(std::string_view name, ZSS_Interpolation& kind) {
    static constexpr struct {
        std::string_view Name;
        ZSS_Interpolation Kind;
    } Kinds[] = {{"nearest", ZSS_Interpolation::Nearest},
                 {"linear", ZSS_Interpolation::Linear},
                 {"cubic", ZSS_Interpolation::Cubic},
                 {"sinc", ZSS_Interpolation::Sinc}};
    for (const auto& k : Kinds)
        if (name == k.Name) return kind = k.Kind, true;
    return false;
}

// The mix's factor for a gain in decibels (0 dB is exactly 1).
inline float ZSS_GainFactor(double decibels) { return static_cast<float>(std::pow(10.0, decibels / 20.0)); }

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

