// The quality path's state while a mixer runs: the settings it started with, a float mix buffer,
// and per voice the gains with their ramps, a second slot where a cut voice fades out, and a
// tail that takes the last level of a sound that ended down to silence.
#pragma once
#include <cstdint>

#include "mixer/mix_quality.h"
#include "mixer/mix_quality_voice.h"
#include "mixer/mixer.h"

struct ZSS_QualitySlot {
    ZSS_MixVoice Mix;  // a fading slot's own copy; main slots play the mixer's MixVoices
    ZSS_QualityReader Reader;
    const ZSS_Sample* ReaderFor;  // the sample Reader was found for
    float Gain[2];     // per output channel (the mixer's order), in output units per point unit
    float Target[2];
    float Delta[2];    // per frame while RampLeft > 0
    uint32_t RampLeft;
    float Last[2];     // the last frame's output
    bool Playing;
};

struct ZSS_QualityTail {
    float Level[2];
    float Delta[2];
    uint32_t Left;
    uint32_t Start;  // the first frame of the block being mixed that it still owes
};

struct ZSS_MixQualityState {
    ZSS_MixQuality Settings;
    ZSS_QualityKernels Kernels;
    const ZSS_SampleCopies* Copies;
    uint32_t StartRamp;   // frames: a note's start
    uint32_t ChangeRamp;  // frames: volume and panning changes, cuts, stops and ends
    uint32_t Capacity;    // frames of the buffers
    float* Mix;           // Capacity stereo frames
    float* Voice;         // Capacity frames of one voice
    ZSS_QualitySlot Main[ZSS_MAX_VOICES];
    ZSS_QualitySlot Fading[ZSS_MAX_VOICES];
    ZSS_QualityTail Tail[ZSS_MAX_VOICES];
};

// From ZSS_MixerInit: sets up the quality path when the chosen settings or the output format
// (ZSS_CAP_FLOAT) ask for it; state.Quality stays null for the system's own mix. False when
// memory ran out.
bool ZSS_MixQualityStart(ZSS_MixerStateRecord& state);
void ZSS_MixQualityStop(ZSS_MixerStateRecord& state);
// The quality path's UpdateVoices: requests, one block, conversion.
void ZSS_MixQualityUpdateVoices(ZSS_MixerStateRecord& state);
// A seek's pass on the quality path: the voices take their requests and move on `frames` frames
// by the quality path's own walk (its loop overshoot, its readers' first wrap), their slots
// playing without ramps, fades or tails, which the mixed frames before the seek's time (at
// least ZSS_MixQualityPreRoll) bring back as a whole render has them.
void ZSS_MixQualityPassVoices(ZSS_MixerStateRecord& state, uint32_t frames);
// The frames mixed before a seek's time: every ramp, fade and tail begun before them, and
// anything begun from the pass's unramped gains, has ended within them.
uint32_t ZSS_MixQualityPreRoll(const ZSS_MixQualityState& q);
// The float mix into the output format (16-bit or 8-bit clipped, or float), after the gain:
// `frames` frames of `mix` to the output's frames from `firstFrame` on.
void ZSS_MixConvertFloat(const ZSS_MixerStateRecord& state, const float* mix, uint32_t firstFrame, uint32_t frames,
                         float gain);
// Float frames (1.0 full scale) as the 16-bit signed or 8-bit unsigned frames the conversion above
// makes of them at a gain of 1.
void ZSS_MixFloatsToPcm(const float* in, uint8_t* out, uint64_t values, bool sixteenBit);
