// Note delay: the row's note, volume and panning played on a later tick.
#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// The row's volume and panning, as the first tick gave them, but with the sample that the late
// trigger has just started: as in FT2, a delayed note with an instrument gets that sample's
// defaults, and the volume column's set volume or set panning still wins over them
// (xmplayer-test_EDx, openmpt-test_delay1; the player test DelayedNoteGetsItsSamplesDefaults).
static void DelayedVolumeAndPanning() {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint16_t c = s->CurrentChannel;
    const ZSS_Sample* sample = ZSS_DefaultsSample(c);
    uint8_t volume = ch.RowVolume;
    if (vol::SetsVolume(volume))
        ch.Volume = static_cast<int16_t>(volume - vol::SetVolumeFirst);
    else if (ch.RowInstrument != 0 && sample != nullptr)
        ch.Volume = sample->DefaultVolume;
    // A delayed note alone leaves a tremor's silence as it was (libxmp-test_ft2_tremor_reset).
    if (vol::SetsVolume(volume) || ch.RowInstrument != 0) ch.TremorMuted = 0;
    ZSS_SetVoiceVolume(c, ch.TremorMuted ? uint8_t{0} : static_cast<uint8_t>(ch.Volume));
    bool takes_panning = ch.RowInstrument != 0 && sample != &ZSS_MissingInstrumentSample;
    if (takes_panning && sample != nullptr) ch.Panning = sample->DefaultPanning;
    bool sets_panning = vol::SetsPanning(volume);
    if (sets_panning) ch.Panning = ZSS_VolumeColumnPanning(volume);
    if (takes_panning || sets_panning) ZSS_SetVoicePanning(c, ch.Panning);
}

static void NoteDelayStep() {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    s->CellNote = ch.RowNote;
    s->CellInstrument = ch.RowInstrument;
    ZSS_DropNoteOutOfFt2Range();
    // FT2 plays the last note again when the row has none, restarts the envelopes whether the
    // row has an instrument number or not, and never slides to a delayed note. A delayed key off
    // so releases the note and at once holds it again (openmpt-test_OffDelay: FT2 plays on).
    bool ft2 = ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW) && s->RowTick != 0;
    if (ft2 && s->CellNote == note::None && ch.Note >= note::C0 && ch.Note <= note::B7) s->CellNote = ch.Note;
    if (s->CellNote == note::None) return;
    if (ft2) s->CellVolumeCommand = vol::NoCommand;
    ZSS_TriggerNote();
    if (ft2) {
        ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
        ZSS_RestartWaves();
    }
    DelayedVolumeAndPanning();
}

// ED0 plays the note at once, on the row's first tick, as if there were no delay.
void ZSS_NoteDelayFirst(uint16_t param) {
    // The row's first tick has played it already (ZSS_ProcessRow), and no later tick does.
    if (param == 0 && ZSS_Follows(ZSS_FT2_ED0_IS_NO_DELAY)) {
        ZSS_CurrentChannelRecord().EventTick = 0;
        return;
    }
    // FT2 delays a row of ED1..EDF without note too (openmpt-test_envretrig, libxm-test_note-delay).
    bool ft2Delay = param != 0 && ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW);
    if (ZSS_Player().State->CellNote != 0 || ft2Delay) ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    if (ZSS_CurrentChannelRecord().EventTick == 0) NoteDelayStep();
}

// On a later tick the cell fields hold whatever channel ran last on the first tick; the trigger's
// tone-portamento test must see this channel's own row. A pattern delay's repeats count RowTick
// from 1 up to Speed; a delay of Speed or more still never plays, as in FT2
// (openmpt-test_DelayCombination; the player test PatternDelayRepeatsDoNotReachADelayOfTheSpeed).
// FT2 plays the delayed note again on tick x of each repeat (ZSS_EffectTick).
void ZSS_NoteDelayTicks() {
    ZSS_PlayerState* s = ZSS_Player().State;
    const ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick == 0 || ch.EventTick != ZSS_EffectTick() || ch.EventTick >= s->Speed) return;
    s->CellEffect = ch.Effect;
    s->CellVolumeCommand = ch.VolumeCommand;
    NoteDelayStep();
}
