// Mixing one voice over one block, shared by the block update and its tests.
#pragma once
#include <cstdint>

#include "mixer/mixer.h"

// Adds `frames` frames of the voice to `buffer` (interleaved pairs when `stereo`) and advances it.
// Returns false when a sample without a loop ran out in this block.
bool ZSS_MixVoiceBlock(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo);
