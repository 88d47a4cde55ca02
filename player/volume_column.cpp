// The volume column's commands 0x51..0xFF. Its slides keep no memory: every row that carries
// one writes its step, also a step of 0.
#include <algorithm>

#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

static void VolumeSlideFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().VolumeColumnSlide = static_cast<uint8_t>(param);
}

static void VolumeSlideDownTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(ch.VolumeColumnSlide > ch.Volume ? 0 : ch.Volume - ch.VolumeColumnSlide);
    ZSS_SetVoiceToVolume(ch);
}

static void VolumeSlideUpTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(std::min<int32_t>(ch.Volume + ch.VolumeColumnSlide, vol::MaxVolume));
    ZSS_SetVoiceToVolume(ch);
}

// FT2's Cx pans in steps of 16 (libxm-test_glissando-control-amiga; ft2_rules_test).
uint8_t ZSS_VolumeColumnPanning(uint8_t x) {
    return static_cast<uint8_t>((x & 0x0F) * (ZSS_Follows(ZSS_FT2_PANNING_STEPS_OF_16) ? 16 : 17));
}

// Unlike main effect 8, this one moves the channel's Panning, where later slides start.
static void SetPanningFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Panning = ZSS_VolumeColumnPanning(static_cast<uint8_t>(param));
    ZSS_SetVoicePanning(ZSS_Player().State->CurrentChannel, ch.Panning);
}

static void PanningSlideFirst(uint16_t param) { ZSS_CurrentChannelRecord().PanningSlide = param; }

static void PanningSlideLeftTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Panning = static_cast<uint8_t>(ch.PanningSlide > ch.Panning ? 0 : ch.Panning - ch.PanningSlide);
    ZSS_SetVoicePanning(ZSS_Player().State->CurrentChannel, ch.Panning);
}

static void PanningSlideRightTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Panning = static_cast<uint8_t>(std::min<uint32_t>(ch.Panning + static_cast<uint32_t>(ch.PanningSlide), 255));
    ZSS_SetVoicePanning(ZSS_Player().State->CurrentChannel, ch.Panning);
}

static void SetVibratoSpeedFirst(uint16_t param) {
    if (param != 0) ZSS_CurrentChannelRecord().VibratoSpeed = static_cast<uint8_t>(param);
}

// Like 4xy with only the depth given.
static void VibratoFirst(uint16_t param) { ZSS_StartVibrato(param & 0x0F, ZSS_VibratoCarriesOn()); }

// Like 3xx; its speed counts sixteen times the main effect's and shares its memory. The note in
// the cell only becomes the target: the trigger kept it from starting.
static void TonePortaFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (param != 0) ch.TonePortaSpeed = static_cast<uint8_t>(param * 16);
    if (ZSS_Player().State->CellNote != 0)
        ch.TonePortaTarget = ZSS_TonePortaTargetOf(ZSS_Player().State->CellNote);
}

// Entries are placed by their index, so the table cannot drift from the numbering.
static constexpr std::array<ZSS_CommandHandlers, vol::Count> VolumeCommandTable() {
    std::array<ZSS_CommandHandlers, vol::Count> t{};
    t[vol::Inert] = {ZSS_NoFirstTick, ZSS_NoOtherTicks};
    t[vol::SlideDown] = {VolumeSlideFirst, VolumeSlideDownTicks};
    t[vol::SlideUp] = {VolumeSlideFirst, VolumeSlideUpTicks};
    t[vol::FineSlideDown] = {ZSS_FineVolumeDownFirst, ZSS_NoOtherTicks};
    t[vol::FineSlideUp] = {ZSS_FineVolumeUpFirst, ZSS_NoOtherTicks};
    t[vol::VibratoSpeed] = {SetVibratoSpeedFirst, ZSS_NoOtherTicks};
    t[vol::Vibrato] = {VibratoFirst, ZSS_VibratoStep};
    t[vol::SetPanning] = {SetPanningFirst, ZSS_NoOtherTicks};
    t[vol::PanningSlideLeft] = {PanningSlideFirst, PanningSlideLeftTicks};
    t[vol::PanningSlideRight] = {PanningSlideFirst, PanningSlideRightTicks};
    t[vol::TonePorta] = {TonePortaFirst, ZSS_TonePortaTicks};
    return t;
}

constinit const std::array<ZSS_CommandHandlers, vol::Count> ZSS_VolumeCommandTable = VolumeCommandTable();
