// One voice of the quality path over one block: its position moves exactly as in the system's
// mixer (mix_voice.cpp: the same loop ends, wraps and overshoot rule), and each frame's point is
// read through the interpolating kernel instead of taken whole.
#pragma once
#include <cstdint>

#include "mixer/mix_interpolate.h"
#include "mixer/mix_sample_copy.h"
#include "mixer/mixer.h"

// What the quality path knows of a voice's sample beyond the mixer's voice record.
struct ZSS_QualityReader {
    const ZSS_SampleCopy* Copy;  // null: the nearest point of DeviceData
    bool Looped;                 // wrapped at least once since its start
};

struct ZSS_QualityKernels {
    ZSS_KernelTable Table;
    ZSS_Interpolation Interpolation;
    const ZSS_SincBand* Bands;
};

// Interpolates up to `frames` frames of the voice into `out` (null: only moves it on) and
// returns how many it made; `ended` is set when a sample without a loop ran out, after the
// frames returned.
uint32_t ZSS_QualityVoiceBlock(ZSS_MixVoice& voice, ZSS_QualityReader& reader, const ZSS_QualityKernels& kernels,
                               float* out, uint32_t frames, bool& ended);
