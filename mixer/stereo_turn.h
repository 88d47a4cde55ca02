// Stereo frames in the host's channel order.
#pragma once
#include <cstdint>

// Swaps the two samples of every stereo frame of `bits` (8, 16, 24, or 32 for float) bits, in place.
void ZSS_AudioTurnStereo(void* frames, uint32_t frameCount, uint16_t bits);
