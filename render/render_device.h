// The mixed-mode device of zssrender and of the library's C interface, in no build's device list:
// the mixer converts each block into the device's buffer, and the caller, not a timer, calls the
// periodic routine and takes the block away.
#pragma once
#include <cstdint>

#include "core/device.h"

extern ZSS_Device ZSS_RenderDevice;

// Fills the record for the output format. Rates above 65535 do not fit the record.
void RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit);

// Frames of one block: short enough that no call of the periodic routine runs two player ticks
// (at most 102 ticks a second against about a thousand calls).
uint32_t RenderBlockFrames();
const uint8_t* RenderBlock();
uint32_t RenderFrameBytes();

// Sets TickStep to the clock units of the next block exactly, carrying the remainder, so that
// the song keeps time with the frames over any length.
void RenderNextStep();

// Sets the player's clock so that the next periodic call runs the song's first tick: frame 0 is
// then the start of the first row. After ZSS_StartModulePlay.
void RenderFromFirstTick();
// One periodic call: the player moves on and the mixer fills the block; TickStep is then set for
// the next block.
void RenderNextBlock();
