// Position jump, pattern break, speed and tempo: they act on the song, not on a voice.
#include "player/effect_handlers.h"
#include "player/player_internal.h"

void ZSS_PositionJumpFirst(uint16_t param) {
    uint16_t last = ZSS_LastOrder();
    PlayerState->BreakRow = 0;
    PlayerState->JumpOrder = static_cast<int16_t>(param > last ? last : param);
}

// Two decimal digits; nibbles above 9 still count as 10..15 (D3F is row 45).
void ZSS_PatternBreakFirst(uint16_t param) {
    ZSS_PlayerState* s = PlayerState;
    s->BreakRow = static_cast<int16_t>(((param >> 4) & 0x0F) * 10 + (param & 0x0F));
    if (s->JumpOrder == -1) s->JumpOrder = static_cast<int16_t>(s->Order + 1);
}

// A speed of 0 is kept: the 8-bit tick counter then makes a row last 256 ticks.
void ZSS_SetSpeedFirst(uint16_t param) {
    if (param < 32)
        PlayerState->Speed = static_cast<uint8_t>(param);
    else
        ZSS_SetBpm(param);
}
