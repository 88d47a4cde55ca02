// zssrender's own mixed-mode device: the program, not a timer, calls the periodic routine, and
// the mixer converts each block straight into the device's output buffer, where the blocks
// gather, left channel first, until the program writes them out in one piece.
#pragma once
#include <cstdint>

#include "core/device.h"

extern ZSS_Device ZSS_RenderDevice;

// Fills the record for the output format. Rates above 65535 do not fit the record. With
// `longBlocks` a block runs on to the next player tick (see render_blocks.h); without, every
// block is one base block of about 1 ms, so that the voices can be seen after each of them.
void RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit, bool longBlocks);

// Sets TickStep for the next call of the periodic routine: the clock units up to the block
// that the last call planned, or of the first block before any call.
void RenderNextStep();

// Keeps at most `limit` frames of the block the last call mixed; returns how many were kept
// (0 when no block was mixed since the last call).
uint32_t RenderKeepBlock(uint64_t limit);
// True when the buffer has no room for another block: write out what it keeps.
bool RenderBufferFull();
// The frames kept so far, left channel first, in the output format.
const uint8_t* RenderKept(uint32_t& frames);
void RenderClearKept();
uint32_t RenderFrameBytes();
