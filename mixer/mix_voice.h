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
