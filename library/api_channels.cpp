// The channels: muting (kept by the song across preparations and seeks) and each channel's
// level in the last mixed block, for meters.
#include "core/voice.h"
#include "library/api_state.h"
#include "render/render_device.h"

using namespace zss_api;

void zss_api::ApplyMuting(const ApiSong& song) {
    ZSS_Voice* voices = ZSS_Voices().Table;
    if (voices == nullptr) return;
    for (uint32_t c = 0; c < ZSS_MAX_VOICES; ++c) {
        const uint8_t mute = (song.Muted >> c) & 1u;
        if (voices[c].Mute == mute) continue;
        voices[c].Mute = mute;
        // The final volume is made again with the muting at the next periodic call.
        ZSS_SetVoiceFlags(voices[c], ZSS_VF_VOLUME);
    }
}

// Fails with ZSS_ERROR_ARGUMENT (recorded) for a channel the module does not have.
static int CheckChannel(const ApiSong& song, int channel, const char* call) {
    const int channels = song.Module->ChannelCount;
    if (channel >= 0 && channel < channels) return ZSS_OK;
    return Fail(ZSS_ERROR_ARGUMENT, "%s: channel %d is not among the module's %d (from 0)", call, channel, channels);
}

int zss_mute(zss_song id, int channel, int muted) {
    try {
        Call call(id, "zss_mute");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (CheckChannel(*song, channel, "zss_mute") != ZSS_OK) return ZSS_ERROR_ARGUMENT;
        const uint32_t bit = 1u << channel;
        song->Muted = muted != 0 ? song->Muted | bit : song->Muted & ~bit;
        ApplyMuting(*song);
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_mute");
    }
}

float zss_channel_level(zss_song id, int channel) {
    try {
        Call call(id, "zss_channel_level");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (CheckChannel(*song, channel, "zss_channel_level") != ZSS_OK) return ZSS_ERROR_ARGUMENT;
        const double level = ZSS_RenderVoiceLevel(static_cast<uint32_t>(channel));
        return static_cast<float>(level > 1.0 ? 1.0 : level);
    } catch (...) {
        return static_cast<float>(Escaped("zss_channel_level"));
    }
}
