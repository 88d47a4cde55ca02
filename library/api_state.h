// The one song of the C interface, and what its files share.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/rules.h"
#include "module/module.h"
#include "zss/zss.h"

struct ApiOutput {
    uint32_t Rate;
    uint16_t Channels;
    uint16_t Bits;
};

struct ApiSong {
    ZSS_Module* Module;
    ApiOutput Output;
    uint8_t Volume;
    bool Loop;
    ZSS_Rules Rules;      // the module is prepared under these
    bool Started;         // output runs: the first render or jump started it
    bool Ended;           // not looping, and the block in hand starts a row already played
    uint32_t BlockUsed;   // frames of the device's block handed out
    uint32_t BlockLeft;   // frames of it still to hand out
    char Name[21];
};

extern ApiSong Song;
// The value that names the open song, 0 while none is open.
extern std::atomic<zss_song> OpenSong;

// Records the failure's detail for zss_last_error and returns its code.
int ApiFail(int code, std::string_view detail);
// The open song that `song` names, or null with ZSS_ERROR_NOT_OPEN recorded.
ApiSong* ApiFind(zss_song song, const char* call);
// The render device selected and initialised for the output, and taken down again.
bool ApiStartDevice(const ApiOutput& output);
void ApiStopDevice();
// Takes down the device side and the module and lets another song open.
void ApiRelease();
// Prepares the song's module for the device under the song's rules.
bool ApiPrepareModule(ApiSong& song);
