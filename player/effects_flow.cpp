// Position jump, pattern break, speed and tempo: they act on the song, not on a voice.
#include "core/engine.h"
#include "core/rules.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// Past the last order: the last order, or the restart position under
// ZSS_FT2_JUMP_PAST_END_RESTARTS (ZSS_ChangeOrder takes it for an order beyond the song).
void ZSS_PositionJumpFirst(uint16_t param) {
    uint16_t last = ZSS_LastOrder();
    ZSS_Player().State->BreakRow = 0;
    if (param > last && !ZSS_Follows(ZSS_FT2_JUMP_PAST_END_RESTARTS)) param = last;
    ZSS_Player().State->JumpOrder = static_cast<int16_t>(param);
}

// Two decimal digits; nibbles above 9 still count as 10..15 (D3F is row 45).
void ZSS_PatternBreakFirst(uint16_t param) {
    ZSS_PlayerState* s = ZSS_Player().State;
    s->BreakRow = static_cast<int16_t>(((param >> 4) & 0x0F) * 10 + (param & 0x0F));
    if (s->JumpOrder == -1) s->JumpOrder = static_cast<int16_t>(s->Order + 1);
}

// F00 is ignored: FT2 would halt the song on that row for good, and a speed of 0 would make a
// row last 256 ticks; the song goes on at the speed it had (the player test SpeedAndTempo).
void ZSS_SetSpeedFirst(uint16_t param) {
    if (param == 0) return;
    if (param < 32)
        ZSS_StoreShared(ZSS_Player().State->Speed, param);
    else
        ZSS_SetBpm(param);
}

// E60 marks the loop's start on this channel; E6x goes back there x times. Like FT2, the loop
// writes the break row that D and B write too: a jump or break on the same row leaves the order
// at whichever row came last, the loop's or the break's. The row also stays behind after the
// loop, where FT2 starts the next pattern when this one runs out. FT2's replayer (patternLoop);
// the player tests PatternLoopAndBreakOnOneRowTakeTheLastRowWritten and
// PatternLoopRepeatsAndLeavesItsRowForTheNextPattern.
void ZSS_PatternLoopFirst(uint16_t param) {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param == 0) {
        ch.LoopRow = static_cast<uint8_t>(s->Row - 1);
        return;
    }
    if (ch.LoopCount == 0)
        ch.LoopCount = static_cast<uint8_t>(param);
    else if (--ch.LoopCount == 0)
        return;
    s->LoopJump = 1;
    s->BreakRow = ch.LoopRow;
    s->LoopBreakRow = ch.LoopRow;
}

// The row plays x more times; the tick routine counts them down. The last channel's delay wins.
void ZSS_PatternDelayFirst(uint16_t param) { ZSS_Player().State->PatternDelay = static_cast<uint8_t>(param); }
