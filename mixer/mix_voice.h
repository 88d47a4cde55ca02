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

// Turns a stereo block accumulated by ZSS_MixVoiceBlock into its exact pairs of 32-bit sums, in
// place (the block update reads them exact as it converts, without this pass).
void ZSS_MixUnpackStereo(int32_t* buffer, uint32_t frames);

// Takes over the voice layer's requests (start, stop, volume, panning, rate) for every voice
// in use, as the block update does first; returns the voices in use.
uint32_t ZSS_MixApplyAllRequests();

// Moves the voices on by `frames` frames without mixing them: each active voice's sample
// position follows the mixer's own stepping, loop and end rules, so that a block mixed after
// this starts exactly where a mixed run would have started it.
// Within a pass, a voice is moved only when its step is about to change, its sample may run
// out or ZSS_MixSettleVoices is called: the walk over many blocks at one step is the walk over
// one block as long.
void ZSS_MixAdvanceVoices(uint32_t frames);
// Moves every voice by the frames a pass left it: before any block is mixed after a pass.
void ZSS_MixSettleVoices();
// One voice as ZSS_MixVoiceBlock moves it, without its points: false when a sample without a
// loop ran out.
bool ZSS_MixAdvanceVoice(ZSS_MixVoice& voice, uint32_t frames);
