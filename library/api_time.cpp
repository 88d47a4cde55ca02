// Time in the song: its length (one pass, measured without mixing on an engine of its own), the
// time rendered so far, and seeking, which passes the frames before the target as a render
// plays them (the player tick by tick, the voices' sample positions by the mixer's arithmetic)
// and leaves the block that holds the target to the next render, which mixes it from there.
#include <cmath>

#include "library/api_state.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"
#include "render/song_time.h"

using namespace zss_api;

static uint64_t MostFrames(const ApiSong& song) { return ZSS_SONG_MOST_SECONDS * song.Output.Rate; }

double zss_duration(zss_song id) {
    try {
        Call call(id, "zss_duration");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        // The output's rate and the rules are fixed once output runs, and a change before that
        // clears the measurement (PrepareModule).
        if (song->PassFrames < 0) {
            uint64_t frames = 0;
            if (!ZSS_SongPassFrames(song->Module, song->Rules, song->Output.Rate, MostFrames(*song), frames))
                return Fail(ZSS_ERROR_MEMORY, "zss_duration: out of memory for the measurement");
            song->PassFrames = static_cast<int64_t>(frames);
        }
        return static_cast<double>(song->PassFrames) / song->Output.Rate;
    } catch (...) {
        return Escaped("zss_duration");
    }
}

double zss_time(zss_song id) {
    try {
        Call call(id, "zss_time");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        return static_cast<double>(song->Frames) / song->Output.Rate;
    } catch (...) {
        return Escaped("zss_time");
    }
}

int zss_api::SeekFrames(ApiSong& song, uint64_t target, const char* call) {
    // From the song's start, as a render from there reaches the target.
    if (song.Started) {
        ZSS_StopModulePlay();
        ZSS_FollowerStop();
        song.Started = false;
    }
    ZSS_RewindModulePlay();
    song.BlockUsed = 0;
    song.BlockLeft = 0;
    song.Ended = false;
    song.Frames = 0;
    if (!StartSong(song))
        return Fail(ZSS_ERROR_MEMORY, "%s: the render device's output did not start: out of memory", call);
    // The block that holds the target is mixed by the next render (RenderFrames).
    const ZSS_SeekResult result = ZSS_RenderSeek(target);
    // Past the end: the song stands at its end, which a looping song plays on from.
    song.Ended = result.Ended && !song.Loop;
    song.Frames = result.Frames;
    return ZSS_OK;
}

int zss_seek(zss_song id, double seconds) {
    try {
        Call call(id, "zss_seek");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (!(seconds >= 0)) return Fail(ZSS_ERROR_ARGUMENT, "zss_seek: the time is a number of seconds from 0 on");
        const uint64_t most = MostFrames(*song);
        const double wanted = std::round(seconds * song->Output.Rate);
        const uint64_t target = wanted >= static_cast<double>(most) ? most : static_cast<uint64_t>(wanted);
        return SeekFrames(*song, target, "zss_seek");
    } catch (...) {
        return Escaped("zss_seek");
    }
}
