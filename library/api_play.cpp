// The C interface's output settings, rendering, and the song's facts and position. The render
// device's blocks are handed out frame by frame, so a caller may ask for any number of frames
// and still get the very stream zssrender writes.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/voice.h"
#include "library/api_state.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"

static constexpr uint32_t MinRate = 1000;
static constexpr uint32_t MaxRate = 65535;  // the device record keeps a 16-bit frequency

// Output runs from the first render or jump on, starting with the song's first tick.
static bool Start(ApiSong& song) {
    if (song.Started) return true;
    if (!ZSS_StartModulePlay()) return false;
    ZSS_SetGlobalVolume(song.Volume);
    FollowerStart();
    RenderFromFirstTick();
    song.Started = true;
    return true;
}

static int NotStarted(const char* call) {
    return ApiFail(ZSS_ERROR_STATE, std::string(call) + ": the render device's output did not start");
}

int zss_set_output(zss_song id, unsigned rate, unsigned channels, unsigned bits) {
    ApiSong* song = ApiFind(id, "zss_set_output");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    if (rate < MinRate || rate > MaxRate)
        return ApiFail(ZSS_ERROR_ARGUMENT, "zss_set_output: the rate is 1000 to 65535 Hz");
    if (channels != 1 && channels != 2) return ApiFail(ZSS_ERROR_ARGUMENT, "zss_set_output: 1 or 2 channels");
    if (bits != 8 && bits != 16) return ApiFail(ZSS_ERROR_ARGUMENT, "zss_set_output: 8 or 16 bits");
    if (song->Started)
        return ApiFail(ZSS_ERROR_STATE, "zss_set_output: the output is set before the first render or jump");
    const ApiOutput output{rate, static_cast<uint16_t>(channels), static_cast<uint16_t>(bits)};
    // The samples leave the device and come back under the new format, as when a program
    // changes devices; the module stays loaded.
    ZSS_DoneModulePlay();
    ApiStopDevice();
    song->Output = output;
    if (!ApiStartDevice(output) || !ApiPrepareModule(*song)) {
        ApiRelease();
        return ApiFail(ZSS_ERROR_STATE, "zss_set_output: the render device did not start again; the song is closed");
    }
    return ZSS_OK;
}

int zss_set_volume(zss_song id, unsigned volume) {
    ApiSong* song = ApiFind(id, "zss_set_volume");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    if (volume > 128) return ApiFail(ZSS_ERROR_ARGUMENT, "zss_set_volume: the volume is 0 to 128");
    song->Volume = static_cast<uint8_t>(volume);
    if (song->Started) ZSS_SetGlobalVolume(volume);
    return ZSS_OK;
}

int zss_set_loop(zss_song id, int loop) {
    ApiSong* song = ApiFind(id, "zss_set_loop");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    const bool on = loop != 0;
    // The end is the first row to come round again after looping stops, not one met before.
    if (!on && song->Loop && song->Started) FollowerStart();
    if (on) song->Ended = false;
    song->Loop = on;
    return ZSS_OK;
}

int zss_set_rules(zss_song id, int rules) {
    ApiSong* song = ApiFind(id, "zss_set_rules");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    if (rules != ZSS_RULES_SYSTEM && rules != ZSS_RULES_FT2)
        return ApiFail(ZSS_ERROR_ARGUMENT, "zss_set_rules: the rules are ZSS_RULES_SYSTEM or ZSS_RULES_FT2");
    if (song->Started)
        return ApiFail(ZSS_ERROR_STATE, "zss_set_rules: the rules are set before the first render or jump");
    // The player takes its rules when it prepares a module: the module is prepared again.
    ZSS_DoneModulePlay();
    song->Rules = rules == ZSS_RULES_FT2 ? ZSS_Rules::Ft2 : ZSS_Rules::System;
    if (!ApiPrepareModule(*song)) {
        ApiRelease();
        return ApiFail(ZSS_ERROR_STATE, "zss_set_rules: the module could not be prepared again; the song is closed");
    }
    return ZSS_OK;
}

long zss_render(zss_song id, void* buffer, size_t frames) {
    ApiSong* song = ApiFind(id, "zss_render");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    if (frames == 0) return 0;
    if (buffer == nullptr) return ApiFail(ZSS_ERROR_ARGUMENT, "zss_render: no buffer");
    if (!Start(*song)) return NotStarted("zss_render");
    const std::size_t frameBytes = RenderFrameBytes();
    const std::size_t limit = SIZE_MAX / frameBytes < LONG_MAX ? SIZE_MAX / frameBytes : LONG_MAX;
    const std::size_t wanted = frames < limit ? frames : limit;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    std::size_t written = 0;
    while (written < wanted) {
        if (song->BlockLeft == 0) {
            RenderNextBlock();
            song->BlockUsed = 0;
            RenderBlock(song->BlockLeft);
            // The block of the row that comes round again is the first of the repeat: it waits
            // for looping or a jump.
            if (!song->Loop && Follower.Repeated) song->Ended = true;
        }
        if (song->Ended) break;
        std::size_t n = wanted - written < song->BlockLeft ? wanted - written : song->BlockLeft;
        uint32_t mixed = 0;
        std::memcpy(out + written * frameBytes, RenderBlock(mixed) + song->BlockUsed * frameBytes, n * frameBytes);
        written += n;
        song->BlockUsed += static_cast<uint32_t>(n);
        song->BlockLeft -= static_cast<uint32_t>(n);
    }
    return static_cast<long>(written);
}

const char* zss_name(zss_song id) {
    ApiSong* song = ApiFind(id, "zss_name");
    return song == nullptr ? nullptr : song->Name;
}

int zss_channels(zss_song id) {
    ApiSong* song = ApiFind(id, "zss_channels");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    return song->Module->ChannelCount;
}

int zss_song_length(zss_song id) {
    ApiSong* song = ApiFind(id, "zss_song_length");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    return song->Module->SongLength;
}

int zss_position(zss_song id, int* order, int* pattern, int* row) {
    ApiSong* song = ApiFind(id, "zss_position");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    const ZSS_PlayerState* s = PlayerState;
    // Row counts the rows started in the pattern; before the first one the song stands at the
    // top of its first order.
    const bool begun = s->Row != 0;
    if (order != nullptr) *order = s->Order;
    if (pattern != nullptr) *pattern = begun ? s->Pattern : song->Module->Orders[s->Order];
    if (row != nullptr) *row = begun ? s->Row - 1 : 0;
    return ZSS_OK;
}

int zss_jump(zss_song id, unsigned order) {
    ApiSong* song = ApiFind(id, "zss_jump");
    if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
    if (order >= song->Module->SongLength)
        return ApiFail(ZSS_ERROR_ARGUMENT, "zss_jump: order " + std::to_string(order) + " is past the song's " +
                                               std::to_string(song->Module->SongLength) + " orders");
    if (!Start(*song)) return NotStarted("zss_jump");
    ZSS_SetOrderPosition(static_cast<uint16_t>(order));
    // The rows from the new order on count afresh for the song's end.
    FollowerStart();
    song->Ended = false;
    return ZSS_OK;
}
