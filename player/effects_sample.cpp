// Panning and its slide, sample offset, retriggers, note delay, key off and envelope position.
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// Volume-column bytes that set the volume or the panning.
constexpr uint8_t kSetVolumeFirst = 0x10;
constexpr uint8_t kSetVolumeLast = 0x50;
constexpr uint8_t kSetPanningFirst = 0xC0;
constexpr uint8_t kSetPanningLast = 0xCF;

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
    if (ch.EventTick == 0 || PlayerState->RowTick % ch.EventTick != 0) return;
    if (!ZSS_Follows(ZSS_FT2_RETRIGGER_RESTARTS_NOTE)) {
        ZSS_SetVoiceSampleOffset(PlayerState->CurrentChannel, 0);
        return;
    }
    // FT2 starts the last note again as a new one: its period, envelopes and waves.
    if (ch.Note == 0 || ch.Note > 96) return;
    ZSS_StartChannelNote();
    ZSS_ResetVoiceEnvelopes(PlayerState->CurrentChannel);
    ZSS_RestartWaves();
}

// FT2 retriggers on the later ticks only.
void ZSS_RetriggerFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    if (!ZSS_Follows(ZSS_FT2_RETRIGGER_RESTARTS_NOTE)) RetriggerStep();
}

void ZSS_RetriggerTicks() { RetriggerStep(); }

// The row's volume and panning, as the first tick gave them, but with the sample that the late
// trigger has just started: as in FT2, a delayed note with an instrument gets that sample's
// defaults, and the volume column's set volume or set panning still wins over them.
static void DelayedVolumeAndPanning() {
    ZSS_PlayerState* s = PlayerState;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint16_t c = s->CurrentChannel;
    const ZSS_Sample* sample = ZSS_VoiceTable != nullptr && c < ZSS_MAX_VOICES ? ZSS_VoiceTable[c].Sample : nullptr;
    uint8_t volume = ch.RowVolume;
    if (volume >= kSetVolumeFirst && volume <= kSetVolumeLast)
        ch.Volume = static_cast<int16_t>(volume - kSetVolumeFirst);
    else if (ch.RowInstrument != 0 && sample != nullptr)
        ch.Volume = sample->DefaultVolume;
    ZSS_SetVoiceVolume(c, static_cast<uint8_t>(ch.Volume));
    if (ch.RowInstrument != 0 && sample != nullptr) ch.Panning = sample->DefaultPanning;
    bool sets_panning = volume >= kSetPanningFirst && volume <= kSetPanningLast;
    if (sets_panning) ch.Panning = ZSS_VolumeColumnPanning(volume);
    if (ch.RowInstrument != 0 || sets_panning) ZSS_SetVoicePanning(c, ch.Panning);
}

static void NoteDelayStep() {
    ZSS_PlayerState* s = PlayerState;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick != s->RowTick) return;
    s->CellNote = ch.RowNote;
    s->CellInstrument = ch.RowInstrument;
    // FT2 plays the last note again when the row has none, restarts the envelopes whether the
    // row has an instrument number or not, and never slides to a delayed note. A delayed key off
    // so releases the note and at once holds it again (openmpt-test_OffDelay: FT2 plays on).
    bool ft2 = ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW) && s->RowTick != 0;
    if (ft2 && s->CellNote == 0 && ch.Note >= 1 && ch.Note <= 96) s->CellNote = ch.Note;
    if (s->CellNote == 0) return;
    if (ft2) s->CellVolumeCommand = ZSS_NO_VOLUME_COMMAND;
    ZSS_TriggerNote();
    if (ft2) {
        ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
        ZSS_RestartWaves();
    }
    DelayedVolumeAndPanning();
}

// ED0 plays the note at once, on the row's first tick, as if there were no delay.
void ZSS_NoteDelayFirst(uint16_t param) {
    bool ft2Delay = param != 0 && ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW);
    if (PlayerState->CellNote != 0 || ft2Delay) ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    NoteDelayStep();
}

// On a later tick the cell fields hold whatever channel ran last on the first tick; the trigger's
// tone-portamento test must see this channel's own row. A pattern delay's repeats count RowTick
// on past Speed; a delay of Speed or more still never plays, as in FT2.
void ZSS_NoteDelayTicks() {
    ZSS_PlayerState* s = PlayerState;
    const ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ch.EventTick != s->RowTick || ch.EventTick >= s->Speed) return;
    s->CellEffect = ch.Effect;
    s->CellVolumeCommand = ch.VolumeCommand;
    NoteDelayStep();
}

// Kxx releases the key on tick xx of the row; K00 on the first tick itself.
void ZSS_KeyOffFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().EventTick = static_cast<uint8_t>(param);
    if (param == 0) ZSS_KeyOffChannel();
}

void ZSS_KeyOffTicks() {
    if (ZSS_CurrentChannelRecord().EventTick == PlayerState->RowTick) ZSS_KeyOffChannel();
}

void ZSS_EnvelopePositionFirst(uint16_t param) { ZSS_SetVoiceEnvelopePosition(PlayerState->CurrentChannel, param); }

// Pxy: right by x, else left by y; the high nibble wins when both are set. 00 repeats the last.
void ZSS_PanningSlideFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().PanningSlideSpeed = static_cast<uint8_t>(param);
}

void ZSS_PanningSlideTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    int32_t right = ch.PanningSlideSpeed >> 4, left = ch.PanningSlideSpeed & 0x0F;
    int32_t panning = right != 0 ? ch.Panning + right : ch.Panning - left;
    ch.Panning = static_cast<uint8_t>(panning < 0 ? 0 : (panning > 255 ? 255 : panning));
    ZSS_SetVoicePanning(PlayerState->CurrentChannel, ch.Panning);
}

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
// the set volume instead of the table's change.
static void MultiRetrigStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (++ch.RetrigCount < ch.RetrigSpeed) return;
    ch.RetrigCount = 0;
    uint16_t c = PlayerState->CurrentChannel;
    const RetrigChange& change = kRetrigChanges[ch.RetrigVolume & 0x0F];
    int32_t volume = ch.Volume;
    // x6 is FT2's v/2 + v/8 + v/16, roughly two thirds.
    if ((ch.RetrigVolume & 0x0F) == 6)
        volume = (volume >> 1) + (volume >> 3) + (volume >> 4);
    else if (change.Times != 0)
        volume = volume * change.Times / change.Per;
    else
        volume += change.Add;
    if (ch.RowVolume >= kSetVolumeFirst && ch.RowVolume <= kSetVolumeLast) volume = ch.RowVolume - kSetVolumeFirst;
    ch.Volume = static_cast<int16_t>(volume < 0 ? 0 : (volume > 64 ? 64 : volume));
    ZSS_SetVoiceVolume(c, static_cast<uint8_t>(ch.Volume));
    if (ch.RowVolume >= kSetPanningFirst && ch.RowVolume <= kSetPanningLast) {
        ch.Panning = ZSS_VolumeColumnPanning(ch.RowVolume);
        ZSS_SetVoicePanning(c, ch.Panning);
    }
    ZSS_SetVoiceSampleOffset(c, 0);
}

// A note on the row has just started the sample, so the count starts there; without one the
// first tick counts like the others, but only when the volume column is empty (FT2 skips it then).
void ZSS_MultiRetrigFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param >> 4) ch.RetrigVolume = static_cast<uint8_t>(param >> 4);
    if (param & 0x0F) ch.RetrigSpeed = static_cast<uint8_t>(param & 0x0F);
    if (PlayerState->CellNote != 0)
        ch.RetrigCount = 0;
    else if (ch.RowVolume == 0)
        MultiRetrigStep();
}

void ZSS_MultiRetrigTicks() { MultiRetrigStep(); }
