// Volume slides, set volume, global volume, fine volume slides and note cut.
#include <algorithm>

#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// Both nibbles set is no slide at all (FT2 slides up by x: rafkill-data_song2, A31 on pattern 1
// row 45; ft2_rules_test SLIDE_UP_WINS); a zero parameter keeps the last one.
static void SlideSetting(uint16_t param, int8_t& slide) {
    uint8_t x = static_cast<uint8_t>((param >> 4) & 0x0F);
    uint8_t y = static_cast<uint8_t>(param & 0x0F);
    if (x != 0 && y != 0 && !ZSS_Follows(ZSS_FT2_SLIDE_UP_WINS)) return;
    if (x > 0)
        slide = static_cast<int8_t>(x);
    else if (y > 0)
        slide = static_cast<int8_t>(-y);
}

void ZSS_VolumeSlideSetting(uint16_t param) { SlideSetting(param, ZSS_CurrentChannelRecord().VolumeSlide); }

void ZSS_VolumeSlideStep() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(std::clamp<int32_t>(ch.Volume + ch.VolumeSlide, 0, vol::MaxVolume));
    ZSS_SetVoiceToVolume(ch);
}

void ZSS_VolumeSlideFirst(uint16_t param) { ZSS_VolumeSlideSetting(param); }

// Values above 64 stay in Volume; the voice layer limits what plays, a later slide limits Volume.
void ZSS_SetVolumeFirst(uint16_t param) {
    ZSS_CurrentChannelRecord().Volume = static_cast<int16_t>(param);
    ZSS_CurrentChannelRecord().TremorMuted = 0;
    ZSS_SetVoiceVolume(ZSS_Player().State->CurrentChannel, static_cast<uint8_t>(param));
}

// The voice layer folds the global volume in only for voices whose volume changed; a new global
// volume has to reach every channel on the tick it is set, as in FT2, not on the next row
// (libxmp_roadblas, G in RESULTS.md; the player test GlobalVolumeReachesEveryChannelOnItsOwnTick).
static void SetSongVolume(int32_t volume) {
    uint8_t value = static_cast<uint8_t>(std::clamp<int32_t>(volume, 0, vol::MaxVolume));
    if (value == ZSS_Player().SongVolume) return;
    ZSS_StoreShared(ZSS_Player().SongVolume, value);
    for (uint16_t c = 0, n = ZSS_PlayedChannels(); c < n; ++c)
        ZSS_SetVoiceVolume(c, static_cast<uint8_t>(ZSS_GetVoiceVolume(c)));
}

void ZSS_GlobalVolumeFirst(uint16_t param) { SetSongVolume(param); }

void ZSS_GlobalVolumeSlideFirst(uint16_t param) { SlideSetting(param, ZSS_CurrentChannelRecord().GlobalVolumeSlide); }

void ZSS_GlobalVolumeSlideTicks() {
    SetSongVolume(ZSS_Player().SongVolume + ZSS_CurrentChannelRecord().GlobalVolumeSlide);
}

void ZSS_FineVolumeUpFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(std::min<int32_t>(ch.Volume + static_cast<int32_t>(param), vol::MaxVolume));
    ZSS_SetVoiceToVolume(ch);
}

void ZSS_FineVolumeDownFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.Volume = static_cast<int16_t>(static_cast<int32_t>(param) > ch.Volume ? 0 : ch.Volume - param);
    ZSS_SetVoiceToVolume(ch);
}

// FT2 keeps a step for EA0 and one for EB0 to repeat; the volume column's fine slides keep none
// (libxmp-test_finefx_ft2, openmpt-test_FineVol-LinkMem; ft2_rules_test FINE_VOLUME_MEMORY).
static uint16_t Remembered(uint8_t& memory, uint16_t param) {
    if (!ZSS_Follows(ZSS_FT2_FINE_VOLUME_MEMORY)) return param;
    if (param != 0) memory = static_cast<uint8_t>(param);
    return memory;
}

void ZSS_FineVolumeUpEffectFirst(uint16_t param) {
    ZSS_FineVolumeUpFirst(Remembered(ZSS_CurrentChannelRecord().FineVolumeUpSpeed, param));
}

void ZSS_FineVolumeDownEffectFirst(uint16_t param) {
    ZSS_FineVolumeDownFirst(Remembered(ZSS_CurrentChannelRecord().FineVolumeDownSpeed, param));
}

// FT2 cuts at once for EC0 (libxmp-test_ft2_delay_volume_column, row 32; ft2_rules_test NOTE_CUT_AT_ONCE).
void ZSS_NoteCutFirst(uint16_t param) {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    ch.EventTick = static_cast<uint8_t>(param);
    if (param != 0 || !ZSS_Follows(ZSS_FT2_NOTE_CUT_AT_ONCE)) return;
    ch.Volume = 0;
    ZSS_SetVoiceVolume(ZSS_Player().State->CurrentChannel, 0);
}

void ZSS_NoteCutTicks() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    // Also in a pattern delay's repeats, whose RowTick reaches Speed, x >= Speed never cuts.
    if (ch.EventTick != ZSS_EffectTick() || ch.EventTick >= ZSS_Player().State->Speed) return;
    ch.Volume = 0;
    ZSS_SetVoiceVolume(ZSS_Player().State->CurrentChannel, 0);
}
