// Time in a song without mixing it: the length of one pass, measured on an engine of its own,
// and seeking, which passes the frames before a time as a render would play them.
#pragma once
#include <cstdint>

#include "core/rules.h"
#include "module/module.h"

// The longest stretch measured or passed: a song that has not come round to a row already
// played by then (pattern loops that never end, say) counts as this long.
constexpr uint64_t ZSS_SONG_MOST_SECONDS = 24 * 3600;

// The frames of one pass of `module` at `rate` under `rules`, from its start to where a render
// without looping ends (a row already played comes round again), at most `limit`; measured on
// an engine of its own, which runs the player and moves the voices without mixing. The module
// must have been prepared for a mixed device (its samples as the mixer holds them); it is not
// changed. False when memory ran out.
bool ZSS_SongPassFrames(ZSS_Module* module, ZSS_Rules rules, uint32_t rate, uint64_t limit, uint64_t& frames);

struct ZSS_SeekResult {
    uint64_t Frames;  // where the song now stands: the target, or the song's end before it
    bool Ended;       // the song's end came first: the block in hand starts its repeat
};

// On the current engine, with output started from the song's first tick and the follower
// started: passes `target` frames without mixing them. The block that holds the target then
// waits to be mixed (ZSS_RenderMixPending), from the target on or with the frames before it
// to drop (the count ZSS_RenderMixPending returns).
ZSS_SeekResult ZSS_RenderSeek(uint64_t target);
