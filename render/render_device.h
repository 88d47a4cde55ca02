// The mixed-mode device of zssrender and of the library's C interface, in no build's device list:
// the caller, not a timer, calls the periodic routine, and the mixer converts each block straight
// into the device's output buffer, left channel first, where zssrender gathers the blocks until
// it writes them out in one piece.
#pragma once
#include <cstdint>

#include "core/device.h"

// Fills the record for the output format. Rates above 65535 do not fit the record. With
// `longBlocks` a block runs on to the next player tick (see render_blocks.h); without, every
// block is one base block of about 1 ms, so that the voices can be seen after each of them.
void ZSS_RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit, bool longBlocks);

// After ZSS_RenderConfigure: the device takes float frames from the mixer (ZSS_CAP_FLOAT), 1.0
// being the 16-bit output's full scale, never clipped.
void ZSS_RenderUseFloat();

// Sets TickStep for the next call of the periodic routine: the clock units up to the block
// that the last call planned, or of the first block before any call.
void ZSS_RenderNextStep();

// Keeps at most `limit` frames of the block the last call mixed; returns how many were kept
// (0 when no block was mixed since the last call).
uint32_t ZSS_RenderKeepBlock(uint64_t limit);
// True when the buffer has no room for another block: write out what it keeps.
bool ZSS_RenderBufferFull();
// The frames kept so far, left channel first, in the output format.
const uint8_t* ZSS_RenderKept(uint32_t& frames);
void ZSS_RenderClearKept();
uint32_t ZSS_RenderFrameBytes();

// Sets the player's clock so that the next periodic call runs the song's first tick: frame 0 is
// then the start of the first row. After ZSS_StartModulePlay.
void ZSS_RenderFromFirstTick();
// One periodic call: the player moves on and the mixer fills the next block; TickStep is then set
// for the block after it.
void ZSS_RenderNextBlock();
// The block the last call mixed, left channel first, and its frames (0 when none was mixed).
const uint8_t* ZSS_RenderMixedBlock(uint32_t& frames);

// A device that measures: it plays a module already prepared by another device (its samples
// are used as they are) and passes every block without mixing, for a song's length.
void ZSS_RenderConfigureMeasure(uint32_t rate);
// One periodic call on the measuring device, with the player following only the song's course
// (ZSS_PlayerRecord::CourseOnly), where the voice layer and the device's routine do nothing:
// the player's ticks, then the block's frames as a render plans them, which it returns.
uint32_t ZSS_RenderMeasureCall();

// Seeking: the next `frames` frames pass without mixing; the player and the voices move on as
// in a render, the voices' sample positions by the mixer's own arithmetic. The block that holds
// the end of the pass, or where the song's follower finds a row come round again (the pass
// ends there), is not mixed but waits for ZSS_RenderMixPending. Every block is as long as in a
// render. ZSS_RenderPassDone ends a pass that did not reach its end.
void ZSS_RenderPass(uint64_t frames);
void ZSS_RenderPassDone();
// Whether the last block was passed without mixing.
bool ZSS_RenderBlockPassed();
// Whether the block that ended a pass waits to be mixed; ZSS_RenderMixPending mixes it (the
// block the last call mixed from then on) and returns how many of its first frames still
// belonged to the pass: none under the system's mix, which keeps nothing between frames but the
// voices' positions and mixes it from there on. 0 when none waits.
bool ZSS_RenderBlockPending();
uint32_t ZSS_RenderMixPending();
// Frames of the block ZSS_RenderMixPending mixed that lie before the end of the pass.
uint32_t ZSS_RenderBlockSkip();
// Drops the first `frames` frames of the block the last call mixed.
void ZSS_RenderDropFront(uint32_t frames);

// Levels for meters: with `keep`, every mixed block keeps the voices as it starts them.
void ZSS_RenderKeepVoiceStarts(bool keep);
// Before a block of `frames` frames is mixed: the voices' requests taken over, and the voices
// kept as the block starts them.
void ZSS_RenderKeepVoiceStarts(uint32_t frames);
// The peak a voice added to the last mixed block, as a fraction of the 16-bit output's full
// scale (0 to 1, more when it alone would clip).
double ZSS_RenderVoiceLevel(uint32_t voice);
