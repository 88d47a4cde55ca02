// Panning, sample offset, retrigger and note delay.
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// The channel's Panning stays, so a later volume-column panning slide starts from the old value.
void ZSS_SetPanningFirst(uint16_t param) {
    ZSS_SetVoicePanning(PlayerState->CurrentChannel, static_cast<uint8_t>(param));
}

void ZSS_SampleOffsetFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param != 0) ch.SampleOffset = param;
    if (PlayerState->CellNote != 0) ZSS_SetVoiceSampleOffset(PlayerState->CurrentChannel, ch.SampleOffset * 256);
}

static void RetriggerStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick != 0 && PlayerState->RowTick % ch.EventTick == 0)
        ZSS_SetVoiceSampleOffset(PlayerState->CurrentChannel, 0);
}

void ZSS_RetriggerFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    RetriggerStep();
}

void ZSS_RetriggerTicks() { RetriggerStep(); }

static void NoteDelayStep() {
    ZSS_PlayerState* s = PlayerState;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick != s->RowTick) return;
    s->CellNote = ch.RowNote;
    s->CellInstrument = ch.RowInstrument;
    if (s->CellNote != 0) ZSS_TriggerNote();
}

// ED0 plays the note at once, on the row's first tick, as if there were no delay.
void ZSS_NoteDelayFirst(uint16_t param) {
    if (PlayerState->CellNote != 0) ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    NoteDelayStep();
}

// On a later tick the cell fields hold whatever channel ran last on the first tick; the trigger's
// tone-portamento test must see this channel's own row.
void ZSS_NoteDelayTicks() {
    ZSS_PlayerState* s = PlayerState;
    const ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick != s->RowTick) return;
    s->CellEffect = ch.Effect;
    s->CellVolumeCommand = ch.VolumeCommand;
    NoteDelayStep();
}
