// The volume column's commands 0x51..0xFF. Its slides keep no memory: every row that carries
// one writes its step, also a step of 0.
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

static void VolumeSlideFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().VolumeColumnSlide = static_cast<uint8_t>(param);
}

static void SetVoiceToVolume(const ZSS_PlayerChannel& ch) {
    ZSS_SetVoiceVolume(PlayerState->CurrentChannel, static_cast<uint8_t>(ch.Volume));
}

static void VolumeSlideDownTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(ch.VolumeColumnSlide > ch.Volume ? 0 : ch.Volume - ch.VolumeColumnSlide);
    SetVoiceToVolume(ch);
}

static void VolumeSlideUpTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    int32_t volume = ch.Volume + ch.VolumeColumnSlide;
    ch.Volume = static_cast<int16_t>(volume > 64 ? 64 : volume);
    SetVoiceToVolume(ch);
}

uint8_t ZSS_VolumeColumnPanning(uint8_t x) {
    return static_cast<uint8_t>((x & 0x0F) * (ZSS_Follows(ZSS_FT2_PANNING_STEPS_OF_16) ? 16 : 17));
}

// Unlike main effect 8, this one moves the channel's Panning, where later slides start.
static void SetPanningFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Panning = ZSS_VolumeColumnPanning(static_cast<uint8_t>(param));
    ZSS_SetVoicePanning(PlayerState->CurrentChannel, ch.Panning);
}

static void PanningSlideFirst(uint16_t param) { ZSS_CurrentChannelRecord().PanningSlide = param; }

static void PanningSlideLeftTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Panning = static_cast<uint8_t>(ch.PanningSlide > ch.Panning ? 0 : ch.Panning - ch.PanningSlide);
    ZSS_SetVoicePanning(PlayerState->CurrentChannel, ch.Panning);
}

static void PanningSlideRightTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint32_t panning = ch.Panning + static_cast<uint32_t>(ch.PanningSlide);
    ch.Panning = static_cast<uint8_t>(panning > 255 ? 255 : panning);
    ZSS_SetVoicePanning(PlayerState->CurrentChannel, ch.Panning);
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
    if (PlayerState->CellNote != 0)
        ch.TonePortaTarget = ZSS_TonePortaTargetOf(PlayerState->CellNote);
}

static constexpr ZSS_CommandHandlers kNone{ZSS_NoFirstTick, ZSS_NoOtherTicks};

const ZSS_CommandHandlers ZSS_VolumeCommandTable[ZSS_VOLUME_COMMAND_COUNT] = {
    kNone,                                         // 0x51..0x5F
    {VolumeSlideFirst, VolumeSlideDownTicks},      // 0x6x
    {VolumeSlideFirst, VolumeSlideUpTicks},        // 0x7x
    {ZSS_FineVolumeDownFirst, ZSS_NoOtherTicks},   // 0x8x
    {ZSS_FineVolumeUpFirst, ZSS_NoOtherTicks},     // 0x9x
    {SetVibratoSpeedFirst, ZSS_NoOtherTicks},      // 0xAx
    {VibratoFirst, ZSS_VibratoStep},               // 0xBx
    {SetPanningFirst, ZSS_NoOtherTicks},           // 0xCx
    {PanningSlideFirst, PanningSlideLeftTicks},    // 0xDx
    {PanningSlideFirst, PanningSlideRightTicks},   // 0xEx
    {TonePortaFirst, ZSS_TonePortaTicks},          // 0xFx
};
