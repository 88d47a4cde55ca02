// The C interface's mixing quality (interpolation, volume ramping, stereo separation) and its
// float frames. The settings are the song's engine's (core/engine.h); the mixer takes them when
// the song's output starts, and an interpolating kernel reads sample copies made when the module
// is prepared, so a change of interpolation prepares the module again.
#include <cstring>

#include "library/api_state.h"
#include "mixer/mix_quality.h"
#include "player/player.h"
#include "render/render_device.h"

using namespace zss_api;

static bool TooLate(const ApiSong& song, const char* call) {
    if (!song.Started) return false;
    Fail(ZSS_ERROR_STATE, "%s: the quality is set before the first render or jump", call);
    return true;
}

int zss_set_interpolation(zss_song id, int interpolation) {
    try {
        Call call(id, "zss_set_interpolation");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (interpolation < ZSS_INTERPOLATION_NEAREST || interpolation > ZSS_INTERPOLATION_SINC)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_set_interpolation: ZSS_INTERPOLATION_NEAREST, _LINEAR, _CUBIC or _SINC");
        if (TooLate(*song, "zss_set_interpolation")) return ZSS_ERROR_STATE;
        ZSS_MixQuality& quality = ZSS_MixQualityChoice();
        const auto kind = static_cast<ZSS_Interpolation>(interpolation);
        if (quality.Interpolation == kind) return ZSS_OK;
        ZSS_DoneModulePlay();
        quality.Interpolation = kind;
        const int code = PrepareModule(*song, "zss_set_interpolation");
        if (code != ZSS_OK) {
            call.Close();
            return Fail(code == ZSS_ERROR_MEMORY ? ZSS_ERROR_MEMORY : ZSS_ERROR_STATE,
                        "zss_set_interpolation: the module could not be prepared again; the song is closed");
        }
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_interpolation");
    }
}

int zss_set_ramping(zss_song id, int on) {
    try {
        Call call(id, "zss_set_ramping");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (TooLate(*song, "zss_set_ramping")) return ZSS_ERROR_STATE;
        ZSS_MixQualityChoice().Ramping = on != 0;
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_ramping");
    }
}

int zss_set_stereo_separation(zss_song id, unsigned percent) {
    try {
        Call call(id, "zss_set_stereo_separation");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (percent > ZSS_MAX_SEPARATION)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_set_stereo_separation: the separation is 0 to 200 percent");
        if (TooLate(*song, "zss_set_stereo_separation")) return ZSS_ERROR_STATE;
        ZSS_MixQualityChoice().Separation = static_cast<uint16_t>(percent);
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_stereo_separation");
    }
}

long zss_render_float(zss_song id, float* buffer, size_t frames) {
    try {
        Call call(id, "zss_render_float");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (!song->FloatFrames) {
            if (song->OutputFixed)
                return Fail(ZSS_ERROR_STATE,
                            "zss_render_float: the song's output started in %u-bit frames; float frames are "
                            "chosen before the first render or jump",
                            unsigned{song->Output.Bits});
            // From now on the device gives floats; zss_render converts them as the mixer would.
            // A seek alone started the output in the other frames: it is made again in floats.
            const bool seeked = song->Started;
            ZSS_RenderUseFloat();
            song->FloatFrames = true;
            if (seeked) {
                const int code = SeekFrames(*song, song->Frames, "zss_render_float");
                if (code != ZSS_OK) return code;
            }
        }
        return RenderFrames(*song, buffer, frames, true, "zss_render_float");
    } catch (...) {
        return Escaped("zss_render_float");
    }
}
