// Set panning and panning slide, the main effects that move a channel's panning.
#include <algorithm>

#include "core/engine.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// The channel's Panning stays, so a later volume-column panning slide starts from the old value.
void ZSS_SetPanningFirst(uint16_t param) {
    ZSS_SetVoicePanning(ZSS_Player().State->CurrentChannel, static_cast<uint8_t>(param));
}

// Pxy: right by x, else left by y; the high nibble wins when both are set. 00 repeats the last.
void ZSS_PanningSlideFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().PanningSlideSpeed = static_cast<uint8_t>(param);
}

void ZSS_PanningSlideTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    int32_t right = ch.PanningSlideSpeed >> 4, left = ch.PanningSlideSpeed & 0x0F;
    int32_t panning = right != 0 ? ch.Panning + right : ch.Panning - left;
    ch.Panning = static_cast<uint8_t>(std::clamp<int32_t>(panning, 0, 255));
    ZSS_SetVoicePanning(ZSS_Player().State->CurrentChannel, ch.Panning);
}
