// Follows the song tick by tick through the player's tick observer: counts ticks, notices the
// first row time that comes back to a row already played (where a song that does not loop ends),
// and writes zssrender's trace lines.
#pragma once
#include <cstdint>
#include <string>

struct ZSS_SongFollower {
    uint64_t Ticks;           // player ticks so far
    uint32_t TicksThisCall;   // ticks since ZSS_FollowerNextCall
    bool Repeated;            // a row time came back to an (order, row) pair already played
    uint16_t RepeatOrder;
    uint16_t RepeatRow;
    uint8_t LastPatternDelay;
    bool LoopPending;         // a pattern loop goes back within the order at the next row time
    uint16_t LoopOrder;
    uint16_t LoopFromRow;
    uint16_t LoopToRow;
    // (order, row) pairs seen at row times; last, as ZSS_FollowerStart clears the fields before
    // it and only the bytes of the song's orders here.
    uint8_t Played[256 * 256 / 8];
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
