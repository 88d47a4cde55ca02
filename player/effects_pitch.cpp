// Portamento, tone portamento and vibrato.
#include <algorithm>

#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

void ZSS_PortaUpFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().PortaUpSpeed = static_cast<uint8_t>(param);
}

// Slides stop at the ends of the period range rather than wrapping round to the other end; FT2's
// range is 1..31999 (libxm-test_period-clamp: 1FF, 22D and E16 land on the other channel's C-3
// X21; ft2_rules_test PERIOD_LIMITS).
constexpr uint32_t kFt2LowestPeriod = 1;
constexpr uint32_t kFt2HighestPeriod = 31999;

uint16_t ZSS_PeriodSlidUp(uint16_t period, uint32_t step) {
    uint32_t lowest = ZSS_Follows(ZSS_FT2_PERIOD_LIMITS) ? kFt2LowestPeriod : 0;
    return period > lowest + step ? static_cast<uint16_t>(period - step) : static_cast<uint16_t>(lowest);
}

uint16_t ZSS_PeriodSlidDown(uint16_t period, uint32_t step) {
    uint32_t highest = ZSS_Follows(ZSS_FT2_PERIOD_LIMITS) ? kFt2HighestPeriod : 0xFFFF;
    return static_cast<uint16_t>(std::min<uint32_t>(period + step, highest));
}

void ZSS_PortaUpTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Period = ZSS_PeriodSlidUp(ch.Period, 4u * ch.PortaUpSpeed);
    ZSS_SetVoiceToPeriod(ch);
}

void ZSS_PortaDownFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().PortaDownSpeed = static_cast<uint8_t>(param);
}

void ZSS_PortaDownTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Period = ZSS_PeriodSlidDown(ch.Period, 4u * ch.PortaDownSpeed);
    ZSS_SetVoiceToPeriod(ch);
}

// FT2 takes a row's tone portamento speed from the volume column's Fx when it has one: 3xx on
// that row keeps its own out of the shared memory, and both then slide at that speed
// (libxmp-test_mpt_xm_double_toneporta, libxmp-test_rstst_double_toneporta).
void ZSS_TonePortaFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    bool columnSpeed = ZSS_Player().State->CellVolumeCommand == vol::TonePorta && ZSS_Follows(ZSS_FT2_VOLUME_PORTA_SPEED);
    if (param != 0 && !columnSpeed) ch.TonePortaSpeed = static_cast<uint8_t>(param);
    if (ZSS_Player().State->CellNote != 0)
        ch.TonePortaTarget = ZSS_TonePortaTargetOf(ZSS_Player().State->CellNote);
}

// The voice's sample's note; FT2 takes the finetune the sounding note was started with (FT2's
// replayer, no recording here; ft2_rules_test PORTA_TARGET_FINETUNE).
uint16_t ZSS_TonePortaTargetOf(uint16_t note) {
    uint16_t c = ZSS_Player().State->CurrentChannel;
    if (!ZSS_Follows(ZSS_FT2_PORTA_TARGET_FINETUNE)) return static_cast<uint16_t>(ZSS_VoiceNoteToPeriod(c, note));
    int32_t finetune = ZSS_CurrentChannelRecord().Finetune;
    return static_cast<uint16_t>(ZSS_NoteToPeriodWithFinetune(ZSS_ChannelSample(c), note, finetune));
}

void ZSS_TonePortaTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint32_t step = 4u * ch.TonePortaSpeed;
    uint16_t target = ch.TonePortaTarget;
    if (target == 0 || target == ch.Period) return;
    if (ch.Period < target) {
        uint32_t period = ch.Period + step;
        ch.Period = period > target ? target : static_cast<uint16_t>(period);
    } else if (ch.Period <= step) {
        ch.Period = target;
    } else {
        uint32_t period = ch.Period - step;
        ch.Period = period < target ? target : static_cast<uint16_t>(period);
    }
    // With glissando the base period slides smoothly and the voice moves in semitones.
    ZSS_SetVoicePeriod(ZSS_Player().State->CurrentChannel, ch.Glissando ? ZSS_SemitonePeriod(ch.Period) : ch.Period);
}

// The nearest period on the semitone grid of the voice's sample, whose finetune shifts the grid.
uint16_t ZSS_SemitonePeriod(uint16_t period) {
    // FT2's Amiga semitones (libxm-test_glissando-control-amiga).
    if (ZSS_Follows(ZSS_FT2_AMIGA_PERIODS)) {
        const ZSS_Sample* sample = ZSS_ChannelSample(ZSS_Player().State->CurrentChannel);
        return ZSS_AmigaSemitonePeriod(period, 0, sample != nullptr ? sample->Finetune : 0);
    }
    uint32_t reference = ZSS_VoiceNoteToPeriod(ZSS_Player().State->CurrentChannel, 1);
    if (reference == 0) return period;
    int32_t grid = static_cast<int32_t>(reference % 64);
    int32_t snapped = (static_cast<int32_t>(period) - grid + 32) / 64 * 64 + grid;
    return static_cast<uint16_t>(snapped < grid ? grid : snapped);
}

// Moves the voice around the base period; the first half of the wave raises the pitch. FT2's
// vibrato is four times as deep and lowers the pitch first (libxmp's periods on
// openmpt-test_VibratoWaveforms; ft2_rules_test VIBRATO).
void ZSS_VibratoStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint32_t wave = ZSS_WaveValue(ch.VibratoControl, ch.VibratoPosition, ch.VibratoPosition);
    bool ft2 = ZSS_Follows(ZSS_FT2_VIBRATO);
    uint32_t d = (wave * ch.VibratoDepth) / (ft2 ? 32 : 128);
    bool lowers = (ch.VibratoPosition >= 128) != ft2;
    uint32_t period = lowers ? ch.Period + d : ch.Period - d;
    ZSS_SetVoicePeriod(ZSS_Player().State->CurrentChannel, static_cast<uint16_t>(period));
    ch.VibratoPosition = static_cast<uint8_t>(ch.VibratoPosition + 4 * ch.VibratoSpeed);
}

// carriedOn: the previous row's vibrato (effect 4, 6, or the volume column's) goes on, wave and all.
void ZSS_StartVibrato(uint16_t param, bool carriedOn) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint8_t x = static_cast<uint8_t>((param >> 4) & 0x0F);
    uint8_t y = static_cast<uint8_t>(param & 0x0F);
    if (x > 0) ch.VibratoSpeed = x;
    if (y > 0) ch.VibratoDepth = y;
    // FT2 moves nothing on the first tick and restarts the wave only with an instrument number
    // (ft2_rules_test VIBRATO).
    if (ZSS_Follows(ZSS_FT2_VIBRATO)) return;
    if (!carriedOn && ch.VibratoControl < fx::kWaveKeepsPosition) ch.VibratoPosition = 0;
    ZSS_VibratoStep();
}

// Effect still holds the previous row's while a first-tick handler runs.
bool ZSS_VibratoCarriesOn() {
    const ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    return ch.Effect == fx::Vibrato || ch.Effect == fx::VibratoVolumeSlide || ch.VolumeCommand == vol::Vibrato;
}

static void VibratoStart(uint16_t param) { ZSS_StartVibrato(param, ZSS_VibratoCarriesOn()); }
static void VibratoStep() { ZSS_VibratoStep(); }

void ZSS_VibratoFirst(uint16_t param) { VibratoStart(param); }
void ZSS_VibratoTicks() { VibratoStep(); }

void ZSS_GlissandoFirst(uint16_t param) { ZSS_CurrentChannelRecord().Glissando = static_cast<uint8_t>(param); }
void ZSS_VibratoControlFirst(uint16_t param) { ZSS_CurrentChannelRecord().VibratoControl = static_cast<uint8_t>(param); }

void ZSS_TonePortaVolumeSlideFirst(uint16_t param) {
    ZSS_TonePortaFirst(0);
    ZSS_VolumeSlideSetting(param);
}

void ZSS_TonePortaVolumeSlideTicks() {
    ZSS_TonePortaTicks();
    ZSS_VolumeSlideStep();
}

void ZSS_VibratoVolumeSlideFirst(uint16_t param) {
    VibratoStart(0);
    ZSS_VolumeSlideSetting(param);
}

void ZSS_VibratoVolumeSlideTicks() {
    VibratoStep();
    ZSS_VolumeSlideStep();
}
