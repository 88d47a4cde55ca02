// Sample offset, retrigger and multi-retrigger: the main effects that start the sample again.
#include <algorithm>

#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// FT2 ignores 9xx beside the volume column's tone portamento, and keeps its parameter out of the
// memory (libopenmpt alike: porta-offset.xm; ft2_rules_test PORTA_IGNORES_OFFSET).
void ZSS_SampleOffsetFirst(uint16_t param) {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (s->CellVolumeCommand == vol::TonePorta && ZSS_Follows(ZSS_FT2_PORTA_IGNORES_OFFSET)) return;
    if (param != 0) ch.SampleOffset = param;
    if (s->CellNote != 0) ZSS_SetVoiceSampleOffset(s->CurrentChannel, ch.SampleOffset * 256);
}

// FT2 starts the last note again as a new one: its period, envelopes and waves. FT2's replayer
// (no recording here); ft2_rules_test RETRIGGER_RESTARTS_NOTE.
static void RestartNote() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.Note == note::None || ch.Note > note::B7) return;
    ZSS_StartChannelNote();
    ZSS_ResetVoiceEnvelopes(ZSS_Player().State->CurrentChannel);
    ZSS_RestartWaves();
}

static void RetriggerStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick == 0 || ZSS_Player().State->RowTick % ch.EventTick != 0) return;
    if (!ZSS_Follows(ZSS_FT2_RETRIGGER_RESTARTS_NOTE)) {
        ZSS_SetVoiceSampleOffset(ZSS_Player().State->CurrentChannel, 0);
        return;
    }
    RestartNote();
}

// FT2 retriggers E91..E9F on the later ticks only (ft2_rules_test RETRIGGER_RESTARTS_NOTE), and
// E90 without a note once, at once (openmpt-test_E90; ft2_rules_test E90_RESTARTS).
void ZSS_RetriggerFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    if (param == 0 && ZSS_Player().State->CellNote == note::None && ZSS_Follows(ZSS_FT2_E90_RESTARTS)) {
        RestartNote();
        return;
    }
    if (!ZSS_Follows(ZSS_FT2_RETRIGGER_RESTARTS_NOTE)) RetriggerStep();
}

void ZSS_RetriggerTicks() { RetriggerStep(); }

// Volume change of each multi-retrigger restart, by the x nibble: a step, or a scaling.
namespace {
struct RetrigChange {
    int8_t Add;
    uint8_t Times, Per;  // volume x Times / Per when Times is not 0
};
}  // namespace
static constexpr RetrigChange kRetrigChanges[16] = {
    {0, 0, 0},  {-1, 0, 0}, {-2, 0, 0}, {-4, 0, 0}, {-8, 0, 0}, {-16, 0, 0}, {0, 0, 0},   {0, 1, 2},
    {0, 0, 0},  {1, 0, 0},  {2, 0, 0},  {4, 0, 0},  {8, 0, 0},  {16, 0, 0},  {0, 3, 2},   {0, 2, 1},
};

// Every RetrigSpeed ticks, counted across rows, the sample restarts with its volume changed. As
// in FT2, a set volume or set panning in the row's volume column is played again at each restart,
// the set volume instead of the table's change. FT2's replayer (no recording here); the player
// test MultiRetriggerAgainstTheVolumeColumn.
static void MultiRetrigStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (++ch.RetrigCount < ch.RetrigSpeed) return;
    ch.RetrigCount = 0;
    uint16_t c = ZSS_Player().State->CurrentChannel;
    const RetrigChange& change = kRetrigChanges[ch.RetrigVolume & 0x0F];
    int32_t volume = ch.Volume;
    // x6 is FT2's v/2 + v/8 + v/16, roughly two thirds (FT2's replayer; the player test
    // MultiRetriggerCountsAcrossRowsAndChangesTheVolume, R63).
    if ((ch.RetrigVolume & 0x0F) == 6)
        volume = (volume >> 1) + (volume >> 3) + (volume >> 4);
    else if (change.Times != 0)
        volume = volume * change.Times / change.Per;
    else
        volume += change.Add;
    if (vol::SetsVolume(ch.RowVolume)) volume = ch.RowVolume - vol::SetVolumeFirst;
    ch.Volume = static_cast<int16_t>(std::clamp<int32_t>(volume, 0, vol::MaxVolume));
    ch.TremorMuted = 0;
    ZSS_SetVoiceVolume(c, static_cast<uint8_t>(ch.Volume));
    if (vol::SetsPanning(ch.RowVolume)) {
        ch.Panning = ZSS_VolumeColumnPanning(ch.RowVolume);
        ZSS_SetVoicePanning(c, ch.Panning);
    }
    // FT2 starts the sample again even after it ran out (milkytracker_theday, R09 on order 17 row
    // 54: libxmp and libopenmpt sound on where the sample had ended).
    if (ZSS_Follows(ZSS_FT2_RETRIG_AFTER_END))
        ZSS_RestartVoiceSample(c);
    else
        ZSS_SetVoiceSampleOffset(c, 0);
}

// FT2 keeps counting through a note, which restarts nothing on its own tick; an instrument number
// sets the count back, and a set volume of 0 or a volume-column command still lets the tick count.
// openmpt-test_RetrigTick0 (FT2's recording); ft2_rules_test RETRIG_COUNT.
static void Ft2MultiRetrigFirst(ZSS_PlayerChannel& ch) {
    uint16_t cellNote = ZSS_Player().State->CellNote;
    bool startsNote = cellNote != note::None && cellNote <= note::B7;
    if (ZSS_Player().State->CellInstrument != 0 && cellNote <= note::B7) ch.RetrigCount = 0;
    if (ch.RowVolume > vol::SetVolumeFirst && vol::SetsVolume(ch.RowVolume)) return;
    if (!startsNote)
        MultiRetrigStep();
    else if (ch.RetrigCount < ch.RetrigSpeed)
        ++ch.RetrigCount;
}

// A note on the row has just started the sample, so the count starts there; without one the
// first tick counts like the others, but only when the volume column is empty (FT2 skips it then:
// FT2's replayer; the player test MultiRetriggerAgainstTheVolumeColumn).
void ZSS_MultiRetrigFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param >> 4) ch.RetrigVolume = static_cast<uint8_t>(param >> 4);
    if (param & 0x0F) ch.RetrigSpeed = static_cast<uint8_t>(param & 0x0F);
    if (ZSS_Follows(ZSS_FT2_RETRIG_COUNT))
        Ft2MultiRetrigFirst(ch);
    else if (ZSS_Player().State->CellNote != 0)
        ch.RetrigCount = 0;
    else if (ch.RowVolume == vol::Empty)
        MultiRetrigStep();
}

void ZSS_MultiRetrigTicks() { MultiRetrigStep(); }
