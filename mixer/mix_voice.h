// Mixing one voice over one block, shared by the block update and its tests.
#pragma once
#include <cstdint>

#include "mixer/mixer.h"

// Adds `frames` frames of the voice to `buffer` and advances it. Returns false when a sample
// without a loop ran out in this block. A stereo block is accumulated packed (see
// ZSS_MixUnpackStereo): its values are exact only after that pass.
bool ZSS_MixVoiceBlock(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo);

// Turns a stereo block accumulated by ZSS_MixVoiceBlock into its exact pairs of 32-bit sums.
void ZSS_MixUnpackStereo(int32_t* buffer, uint32_t frames);

// Takes over the voice layer's requests (start, stop, volume, panning, rate) for every voice
// in use, as the block update does first; returns the voices in use.
uint32_t ZSS_MixApplyAllRequests();

// Moves the voices on by `frames` frames without mixing them: each active voice's sample
// position follows the mixer's own stepping, loop and end rules, so that a block mixed after
// this starts exactly where a mixed run would have started it.
void ZSS_MixAdvanceVoices(uint32_t frames);
// One voice as ZSS_MixVoiceBlock moves it, without its points: false when a sample without a
// loop ran out.
bool ZSS_MixAdvanceVoice(ZSS_MixVoice& voice, uint32_t frames);
