// The C interface's output settings, rendering, and the song's facts and position. The render
// device's blocks are handed out frame by frame, so a caller may ask for any number of frames
// and still get the very stream zssrender writes. Every call runs on its song's engine, under
// its song's lock (zss_api::Call).
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/voice.h"
#include "library/api_state.h"
#include "mixer/mix_quality_state.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"

using namespace zss_api;

static constexpr uint32_t MinRate = 1000;
static constexpr uint32_t MaxRate = 65535;  // the device record keeps a 16-bit frequency

// Output runs from the first render, jump or seek on, starting with the song's first tick.
bool zss_api::StartSong(ApiSong& song) {
    if (song.Started) return true;
    if (!ZSS_StartModulePlay()) return false;
    ZSS_SetGlobalVolume(song.Volume);
    ZSS_FollowerStart();
    ZSS_RenderFromFirstTick();
    song.Started = true;
    return true;
}

// The render device's output fails to start only when the mixer finds no memory.
static int NotStarted(const char* call) {
    return Fail(ZSS_ERROR_MEMORY, "%s: the render device's output did not start: out of memory", call);
}

int zss_set_output(zss_song id, unsigned rate, unsigned channels, unsigned bits) {
    try {
        Call call(id, "zss_set_output");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (rate < MinRate || rate > MaxRate)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_set_output: the rate is 1000 to 65535 Hz");
        if (channels != 1 && channels != 2) return Fail(ZSS_ERROR_ARGUMENT, "zss_set_output: 1 or 2 channels");
        if (bits != 8 && bits != 16) return Fail(ZSS_ERROR_ARGUMENT, "zss_set_output: 8 or 16 bits");
        if (song->Started)
            return Fail(ZSS_ERROR_STATE, "zss_set_output: the output is set before the first render or jump");
        // The samples leave the device and come back under the new format, as when a program
        // changes devices; the module stays loaded.
        ZSS_DoneModulePlay();
        StopDevice();
        song->Output = ApiOutput{rate, static_cast<uint16_t>(channels), static_cast<uint16_t>(bits)};
        // A device that does not start again for want of memory leaves no song half-open.
        const bool started = StartDevice(song->Output);
        if (started && song->FloatFrames) ZSS_RenderUseFloat();
        int code = started ? PrepareModule(*song, "zss_set_output") : ZSS_ERROR_MEMORY;
        if (code != ZSS_OK) {
            call.Close();
            return Fail(code == ZSS_ERROR_MEMORY ? ZSS_ERROR_MEMORY : ZSS_ERROR_STATE,
                        "zss_set_output: the render device did not start again; the song is closed");
        }
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_output");
    }
}

int zss_set_volume(zss_song id, unsigned volume) {
    try {
        Call call(id, "zss_set_volume");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (volume > 128) return Fail(ZSS_ERROR_ARGUMENT, "zss_set_volume: the volume is 0 to 128");
        song->Volume = static_cast<uint8_t>(volume);
        if (song->Started) ZSS_SetGlobalVolume(volume);
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_volume");
    }
}

int zss_set_loop(zss_song id, int loop) {
    try {
        Call call(id, "zss_set_loop");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        const bool on = loop != 0;
        // The end is the first row to come round again after looping stops, not one met before.
        if (!on && song->Loop && song->Started) ZSS_FollowerStart();
        if (on) song->Ended = false;
        song->Loop = on;
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_loop");
    }
}

int zss_set_rules(zss_song id, int rules) {
    try {
        Call call(id, "zss_set_rules");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (rules != ZSS_RULES_SYSTEM && rules != ZSS_RULES_FT2)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_set_rules: the rules are ZSS_RULES_SYSTEM or ZSS_RULES_FT2");
        if (song->Started)
            return Fail(ZSS_ERROR_STATE, "zss_set_rules: the rules are set before the first render or jump");
        // The player takes its rules when it prepares a module: the module is prepared again.
        ZSS_DoneModulePlay();
        song->Rules = rules == ZSS_RULES_FT2 ? ZSS_Rules::Ft2 : ZSS_Rules::System;
        const int code = PrepareModule(*song, "zss_set_rules");
        if (code != ZSS_OK) {
            call.Close();
            return Fail(code == ZSS_ERROR_MEMORY ? ZSS_ERROR_MEMORY : ZSS_ERROR_STATE,
                        "zss_set_rules: the module could not be prepared again; the song is closed");
        }
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_set_rules");
    }
}

namespace zss_api {

long RenderFrames(ApiSong& song, void* buffer, std::size_t frames, bool floats, const char* call) {
    if (frames == 0) return 0;
    if (buffer == nullptr) return Fail(ZSS_ERROR_ARGUMENT, "%s: no buffer", call);
    if (!StartSong(song)) return NotStarted(call);
    song.OutputFixed = true;
    // The device's frames, and the caller's: a song rendering float frames hands zss_render the
    // same frames converted as the mixer converts them.
    const std::size_t blockBytes = ZSS_RenderFrameBytes();
    const std::size_t channels = song.Output.Channels;
    const std::size_t frameBytes = floats ? channels * sizeof(float) : channels * (song.Output.Bits / 8u);
    const bool convert = song.FloatFrames && !floats;
    const std::size_t limit = SIZE_MAX / frameBytes < LONG_MAX ? SIZE_MAX / frameBytes : LONG_MAX;
    const std::size_t wanted = frames < limit ? frames : limit;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::size_t written = 0;
    const uint8_t* block = nullptr;
    uint32_t mixed = 0;
    if (song.BlockLeft != 0) block = ZSS_RenderMixedBlock(mixed);
    while (written < wanted) {
        if (song.BlockLeft == 0) {
            // After a seek, the block that holds its target comes first, less the frames
            // before the target.
            uint32_t skip = 0;
            if (ZSS_RenderBlockPending())
                skip = ZSS_RenderMixPending();
            else
                ZSS_RenderNextBlock();
            block = ZSS_RenderMixedBlock(mixed);
            song.BlockUsed = skip < mixed ? skip : mixed;
            song.BlockLeft = mixed - song.BlockUsed;
            // The block of the row that comes round again is the first of the repeat: it
            // waits for looping or a jump.
            if (!song.Loop && ZSS_Follower().Repeated) song.Ended = true;
        }
        if (song.Ended) break;
        std::size_t n = wanted - written < song.BlockLeft ? wanted - written : song.BlockLeft;
        const uint8_t* from = block + song.BlockUsed * blockBytes;
        if (convert)
            ZSS_MixFloatsToPcm(reinterpret_cast<const float*>(from), out + written * frameBytes, n * channels,
                               song.Output.Bits == 16);
        else
            std::memcpy(out + written * frameBytes, from, n * frameBytes);
        written += n;
        song.Frames += n;
        song.BlockUsed += static_cast<uint32_t>(n);
        song.BlockLeft -= static_cast<uint32_t>(n);
    }
    return static_cast<long>(written);
}

}  // namespace zss_api

long zss_render(zss_song id, void* buffer, size_t frames) {
    try {
        Call call(id, "zss_render");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        return RenderFrames(*song, buffer, frames, false, "zss_render");
    } catch (...) {
        return Escaped("zss_render");
    }
}

const char* zss_name(zss_song id) {
    try {
        Call call(id, "zss_name");
        return call.Song == nullptr ? nullptr : call.Song->Name;
    } catch (...) {
        Escaped("zss_name");
        return nullptr;
    }
}

int zss_channels(zss_song id) {
    try {
        Call call(id, "zss_channels");
        if (call.Song == nullptr) return ZSS_ERROR_NOT_OPEN;
        return call.Song->Module->ChannelCount;
    } catch (...) {
        return Escaped("zss_channels");
    }
}

int zss_song_length(zss_song id) {
    try {
        Call call(id, "zss_song_length");
        if (call.Song == nullptr) return ZSS_ERROR_NOT_OPEN;
        return call.Song->Module->SongLength;
    } catch (...) {
        return Escaped("zss_song_length");
    }
}

int zss_position(zss_song id, int* order, int* pattern, int* row) {
    try {
        Call call(id, "zss_position");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        const ZSS_PlayerState* s = ZSS_Player().State;
        // Row counts the rows started in the pattern; before the first one the song stands at
        // the top of its first order.
        const bool begun = s->Row != 0;
        if (order != nullptr) *order = s->Order;
        if (pattern != nullptr) *pattern = begun ? s->Pattern : song->Module->Orders[s->Order];
        if (row != nullptr) *row = begun ? s->Row - 1 : 0;
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_position");
    }
}

int zss_jump(zss_song id, unsigned order) {
    try {
        Call call(id, "zss_jump");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        if (order >= song->Module->SongLength)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_jump: order %u is past the song's %u orders", order,
                        unsigned{song->Module->SongLength});
        if (!StartSong(*song)) return NotStarted("zss_jump");
        song->OutputFixed = true;
        ZSS_SetOrderPosition(static_cast<uint16_t>(order));
        // The rows from the new order on count afresh for the song's end.
        ZSS_FollowerStart();
        song->Ended = false;
        return ZSS_OK;
    } catch (...) {
        return Escaped("zss_jump");
    }
}
