// The songs of the C interface and what the interface's files share. Each song owns an engine
// (core/engine.h); a call finds its song through its slot, takes the song's lock and points
// its thread at the song's engine for the call's length.
#pragma once
#include <cstdint>
#include <mutex>

#include "core/engine.h"
#include "core/rules.h"
#include "module/module.h"
#include "zss/zss.h"

struct ApiOutput {
    uint32_t Rate;
    uint16_t Channels;
    uint16_t Bits;
};

struct ApiSong {
    ZSS_Engine Engine;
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

namespace zss_api {

// Records the failure's detail (printf-style, formatted in place) for this thread's
// zss_last_error and returns its code.
int Fail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A song's engine, its module and its render buffer, set up but not yet prepared; null when
// memory runs out.
ApiSong* NewSong();
// Takes down the device side and the module and frees the song; on the song's engine.
void ReleaseSong(ApiSong* song);
// The render device selected and initialised for the output, and taken down again.
bool StartDevice(const ApiOutput& output);
void StopDevice();
// Prepares the song's module for the device under the song's rules: ZSS_OK, ZSS_ERROR_MEMORY
// (recorded) or ZSS_ERROR_UNSUPPORTED for a module of more channels than the player plays
// (for the caller to record).
int PrepareModule(ApiSong& song, const char* call);

// Gives an open song its handle; ZSS_ERROR_MEMORY when no slot could be had.
int Register(ApiSong* song, zss_song* handle);

// The open song a handle names, locked and with this thread on its engine for the holder's
// life; Song is null (ZSS_ERROR_NOT_OPEN recorded) when it names none.
class Call {
public:
    Call(zss_song handle, const char* name);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ApiSong* Song = nullptr;
    // Closes the song in hand: it is freed and its handle stays invalid.
    void Close();

private:
    struct Slot* Held = nullptr;
    ZSS_Engine* Previous = nullptr;
};

// What an entry gives back when something below it threw: memory ran out, or a failure the
// library did not foresee; never an exception across the C interface.
int Escaped(const char* call) noexcept;

}  // namespace zss_api
