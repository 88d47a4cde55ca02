// Arpeggio, fine and extra fine portamento, and set finetune: pitch changes made once a row or
// by whole semitones.
#include <algorithm>

#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// FT2 counts the arpeggio from the row's end: the step is (speed - tick) mod 3, so the order of
// the notes depends on the speed. Its table has 16 entries; a row of 17 ticks or more reads the
// table after it, whose first byte plays the base note and the rest the second step. FT2's
// replayer; shown by the player test ArpeggioCountsItsStepsFromTheRowsEnd.
static uint8_t ArpeggioStep(uint8_t fromEnd) {
    if (fromEnd < 16) return static_cast<uint8_t>(fromEnd % 3);
    return fromEnd == 16 ? 0 : 2;
}

// The row's first tick plays the base note; FT2's leaves the pitch as it is
// (ZSS_FT2_ROW_KEEPS_PITCH_OFFSET).
void ZSS_ArpeggioFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.ArpeggioNotes = static_cast<uint8_t>(param);
    if (!ZSS_Follows(ZSS_FT2_ROW_KEEPS_PITCH_OFFSET)) ZSS_SetVoiceToPeriod(ch);
}

// FT2 looks the row's note up in a table of 96 semitones and clamps the arpeggio's note at its
// index 1551, a sixteenth of a semitone under C-8: a note over the top arpeggiates downwards.
// FT2's replayer (no recording here); the player test ArpeggioClampsItsNotesAtTheTopOfFt2sTable.
constexpr int32_t kTopSearchedPeriod = 7680 - 64 * (note::B7 - 1);
constexpr int32_t kArpeggioClampFrom = 1544;    // FT2's index 1550 and up
constexpr int32_t kArpeggioClampPeriod = 1540;  // its index 1551

void ZSS_ArpeggioTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint8_t step = ArpeggioStep(static_cast<uint8_t>(ZSS_Player().State->Speed - ZSS_EffectTick()));
    uint32_t semitones = step == 1 ? (ch.ArpeggioNotes >> 4) : (ch.ArpeggioNotes & 0x0F);
    if (step == 0 || semitones == 0) {
        ZSS_SetVoiceToPeriod(ch);
        return;
    }
    uint16_t c = ZSS_Player().State->CurrentChannel;
    const ZSS_Sample* sample = ZSS_ChannelSample(c);
    // The octave on FT2's Amiga table (ft2_rules_test AMIGA_PERIODS).
    if (ZSS_Follows(ZSS_FT2_AMIGA_PERIODS)) {
        ZSS_SetVoicePeriod(c, ZSS_AmigaSemitonePeriod(ch.Period, semitones, sample != nullptr ? sample->Finetune : 0));
        return;
    }
    int32_t top = kTopSearchedPeriod - (sample != nullptr ? sample->Finetune / 2 : 0);
    int32_t base = ZSS_SemitonePeriod(ch.Period);
    int32_t period = std::max(base, top) - static_cast<int32_t>(64 * semitones);
    ZSS_SetVoicePeriod(c, static_cast<uint16_t>(period <= kArpeggioClampFrom ? kArpeggioClampPeriod : period));
}

// Up and down on the first tick only; like the tick-by-tick portamento they stop at the ends of
// the period range instead of wrapping.
static void SlideUp(uint8_t& memory, uint16_t param, uint32_t unit) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param != 0) memory = static_cast<uint8_t>(param);
    ch.Period = ZSS_PeriodSlidUp(ch.Period, unit * memory);
    ZSS_SetVoiceToPeriod(ch);
}

static void SlideDown(uint8_t& memory, uint16_t param, uint32_t unit) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param != 0) memory = static_cast<uint8_t>(param);
    ch.Period = ZSS_PeriodSlidDown(ch.Period, unit * memory);
    ZSS_SetVoiceToPeriod(ch);
}

void ZSS_FinePortaUpFirst(uint16_t param) { SlideUp(ZSS_CurrentChannelRecord().FinePortaUpSpeed, param, 4); }
void ZSS_FinePortaDownFirst(uint16_t param) { SlideDown(ZSS_CurrentChannelRecord().FinePortaDownSpeed, param, 4); }
void ZSS_ExtraFinePortaUpFirst(uint16_t param) { SlideUp(ZSS_CurrentChannelRecord().ExtraFineUpSpeed, param, 1); }
void ZSS_ExtraFinePortaDownFirst(uint16_t param) { SlideDown(ZSS_CurrentChannelRecord().ExtraFineDownSpeed, param, 1); }

// X1x and X2x share one effect index; the high nibble of the parameter tells them apart.
void ZSS_ExtraFinePortaFirst(uint16_t param) {
    uint16_t speed = param & 0x0F;
    switch (param >> 4) {
        case 1: ZSS_ExtraFinePortaUpFirst(speed); break;
        case 2: ZSS_ExtraFinePortaDownFirst(speed); break;
        default: break;
    }
}

// The note of this row plays with finetune (x - 8) x 16 instead of its sample's; later notes go
// back to the sample's own. Without a started note there is nothing to retune.
void ZSS_SetFinetuneFirst(uint16_t param) {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    // The volume column's tone portamento holds the note back: the voice keeps the old one.
    if (s->CellNote == note::None || s->CellNote > ZSS_HighestStartedNote() || s->CellVolumeCommand == vol::TonePorta) return;
    const ZSS_Sample* sample = ZSS_ChannelSample(s->CurrentChannel);
    uint32_t period = ZSS_VoiceNoteToPeriod(s->CurrentChannel, s->CellNote);
    if (sample == nullptr || period == 0) return;
    int32_t finetune = (static_cast<int32_t>(param & 0x0F) - 8) * 16;
    ch.Period = static_cast<uint16_t>(ZSS_NoteToPeriodWithFinetune(sample, s->CellNote, finetune));
    ch.Finetune = static_cast<int8_t>(finetune);
    ZSS_SetVoiceToPeriod(ch);
}
