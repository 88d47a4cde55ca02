// Mixing one voice over one block, shared by the block update and its tests.
#pragma once
#include <cstdint>

#include "mixer/mixer.h"

// Adds `frames` frames of the voice to `buffer` and advances it; with `fill`, the block's first
// voice, writes them instead and clears every value of the block it does not play, so that the
// buffer needs no clearing before. Returns false when a sample without a loop ran out in this
// block. A stereo block is accumulated packed: a frame's two sums are one 64-bit value, whose high
// half lacks the borrow a negative low half took from it (ZSS_MixBufferValue gives it back).
bool ZSS_MixVoiceBlock(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo, bool fill);

// The exact sum of value `index` of a block accumulated by ZSS_MixVoiceBlock.
int32_t ZSS_MixBufferValue(const int32_t* buffer, uint32_t index, bool stereo);
