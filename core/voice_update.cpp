// Once per call of the periodic routine: rates, final volumes and final panning of the voices,
// then the device takes them over.
#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "core/voice_access.h"
#include "player/player.h"

static uint8_t FinalVolumeOf(const ZSS_Voice& v) {
    if (v.Mute != 0) return 0;
    if (ZSS_Follows(ZSS_FT2_VOLUME_PRODUCT)) {
        // FT2's level on its scale of 0..256, rounded down at its two steps, then the system's
        // volume brings it to 0..64. 64 bits: damaged files may carry envelope values past 64.
        uint64_t level = static_cast<uint64_t>(v.EnvelopeVolume) * v.Volume * v.FadeoutVolume >> 18;
        level = level * ZSS_Player().SongVolume >> 7;
        level = level * ZSS_LoadShared(ZSS_Voices().GlobalVolume) / 512;
        return static_cast<uint8_t>(level > 255 ? 255 : level);
    }
    uint32_t x = static_cast<uint32_t>(v.Volume) * ZSS_LoadShared(ZSS_Voices().GlobalVolume) / 128;
    x = x * v.FadeoutVolume / 32768;
    x = x * v.EnvelopeVolume / 64;
    x = x * ZSS_Player().SongVolume / 64;
    return static_cast<uint8_t>(x);
}

// The envelope swings the panning towards the nearer edge, by as much room as is left there.
static uint8_t FinalPanningOf(const ZSS_Voice& v) {
    int32_t pan = v.Panning;
    int32_t room = 128 - (pan >= 128 ? pan - 128 : 128 - pan);
    int32_t sum = pan + room * (static_cast<int32_t>(v.EnvelopePanning) - 32) / 32;
    // 256 comes from a full-right envelope on a right-hand panning; envelope values beyond 64 (only
    // from damaged files) go further still.
    if (sum > 255) return 255;
    return static_cast<uint8_t>(sum);
}

static void UpdateLevels(ZSS_Voice& v) {
    if (v.Flags & ZSS_VF_VOLUME) ZSS_StoreShared(v.FinalVolume, FinalVolumeOf(v));
    if (v.Flags & ZSS_VF_PANNING) ZSS_StoreShared(v.FinalPanning, FinalPanningOf(v));
}

void ZSS_SettleVoiceLevels() {
    ZSS_Voices().LevelsDeferred = false;
    if (ZSS_Voices().Table == nullptr || ZSS_Player().CourseOnly) return;
    for (uint32_t i = 0, n = ZSS_WalkedVoiceCount(); i < n; ++i) {
        ZSS_Voice& v = ZSS_Voices().Table[i];
        ZSS_CatchUpEnvelopes(v);
        UpdateLevels(v);
    }
}

void ZSS_UpdateVoices() {
    if (ZSS_Voices().Table == nullptr) return;
    const bool levels = !ZSS_Voices().LevelsDeferred;
    ZSS_Voice* table = ZSS_Voices().Table;
    for (uint32_t i = 0, n = ZSS_Player().CourseOnly ? 0 : ZSS_WalkedVoiceCount(); i < n; ++i) {
        ZSS_Voice& v = table[i];
        // A vibrato dip below period 0 wraps to a huge period, which plays at rate 0.
        if (v.Flags & ZSS_VF_FREQUENCY)
            v.Frequency = ZSS_PeriodRate(static_cast<uint32_t>(static_cast<int32_t>(v.Period) + v.AutoVibratoOffset));
        if (levels) UpdateLevels(v);
    }
    if (ZSS_Devices().CurrentOps != nullptr && ZSS_Devices().CurrentOps->UpdateVoices != nullptr) ZSS_Devices().CurrentOps->UpdateVoices();
}
