// Follows the song tick by tick through the player's tick observer: counts ticks, notices the
// first row time that comes back to a row already played (where a song that does not loop ends),
// and writes zssrender's trace lines. Under the system's rules the rows a pattern loop plays again
// count as new; under ZSS_FT2_LOOP_STATE_END a row counts as played again only when it comes round
// with the same pattern-loop counts on every channel, so that a loop which never ends ends the
// song too.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t ZSS_FOLLOWER_LOOP_STATES = 4096;  // a power of two

struct ZSS_SongFollower {
    uint64_t Ticks;           // player ticks so far
    uint32_t TicksThisCall;   // ticks since ZSS_FollowerNextCall
    bool Repeated;            // a row time came back to an (order, row) pair already played
    uint16_t RepeatOrder;
    uint16_t RepeatRow;
    uint64_t RepeatKey;       // ZSS_FT2_LOOP_STATE_END: the repeated row's loop-state key, 0 for none
    uint8_t LastPatternDelay;
    bool LoopPending;         // a pattern loop goes back within the order at the next row time
    uint16_t LoopOrder;
    uint16_t LoopFromRow;
    uint16_t LoopToRow;
    uint32_t LoopStateCount;
    bool LoopStatesClear;     // LoopStates holds no key of an earlier pass
    uint8_t LoopCounts[32];   // each channel's loop count at the end of the last tick
    uint32_t LoopCounting;    // bit per channel whose LoopCounts entry is not 0
    // The tables last: ZSS_FollowerStart clears the fields before them, and of Played only the
    // bytes of the song's orders; LoopStates is cleared when first used (LoopStatesClear).
    uint8_t Played[256 * 256 / 8];  // (order, row) pairs seen at row times (no loop counting)
    // ZSS_FT2_LOOP_STATE_END: keys of (order, row, loop counts) seen at row times while some
    // channel's loop counts, open addressing, 0 free. Once full no more are kept: such a song then
    // runs to the caller's limit.
    uint64_t LoopStates[ZSS_FOLLOWER_LOOP_STATES];
};

// Clears the record and installs the observer.
void ZSS_FollowerStart();
void ZSS_FollowerStop();
void ZSS_FollowerNextCall();
// After the song came round to a row already played: the next pass starts there, counted
// afresh, so that it ends where that row comes round once more.
void ZSS_FollowerNextPass();

// The trace line of the latest tick, with each channel's final volume and panning as the voice
// layer left them at the end of the periodic call: `tick=N ord=O pat=P row=R speed=S bpm=B`
// followed by ` |note,period,volume,panning` per channel.
std::string ZSS_FollowerTraceLine();

// The voices' trace of the latest tick, as the device plays it at the end of the periodic call,
// in two parts around the tick's frames and output hash, which only the next tick tells:
// `tick=N ord=O pat=P row=R speed=S bpm=B gvol=G`, then per channel
// ` |I.S,rate,period,volume,panning,position` (instrument from 1, sample from 0, the rate and the
// period with auto-vibrato that the device was given, the final volume and panning, the mixer's
// play position in points) or ` |` for a silent voice, and the line's end.
void ZSS_FollowerVoiceTrace(std::string& head, std::string& channels);
