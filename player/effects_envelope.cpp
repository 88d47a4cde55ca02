// Key off and set envelope position: the main effects that move the instrument's envelopes.
#include "core/engine.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// Kxx releases the key on tick xx of the row; K00 on the first tick itself.
void ZSS_KeyOffFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    if (param == 0) ZSS_KeyOffChannel();
}

// K00 acts on the row's first tick alone, also where a repeat's own tick 0 comes round.
void ZSS_KeyOffTicks() {
    uint8_t at = ZSS_CurrentChannelRecord().EventTick;
    if (at != 0 && at == ZSS_EffectTick()) ZSS_KeyOffChannel();
}

void ZSS_EnvelopePositionFirst(uint16_t param) { ZSS_SetVoiceEnvelopePosition(ZSS_Player().State->CurrentChannel, param); }
