// The songs of the C interface and what the interface's files share. Each song owns an engine
// (core/engine.h); a call finds its song through its slot, takes the song's lock and points
// its thread at the song's engine for the call's length.
#pragma once
#include <cstddef>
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
    bool Started;         // output runs: the first render, jump or seek started it
    bool OutputFixed;     // a render or jump has run: the device's frames stay as they started
    bool FloatFrames;     // the device gives float frames (zss_render_float before the start)
    bool Ended;           // not looping, and the block in hand starts a row already played
    uint32_t BlockUsed;   // frames of the device's block handed out
    uint32_t BlockLeft;   // frames of it still to hand out
    uint64_t Frames;      // the song's time: frames handed out since its start, or where a seek set it
    int64_t PassFrames;   // zss_duration's measurement at the output's rate and the rules; -1 before it
    uint32_t Muted;       // bit per channel
    char Name[21];
    char Tracker[21];
    // The instruments' names, then their samples' (instrument i's from SampleBase[i] on), each
    // made printable; null when the module has none.
    char (*Names)[23];
    uint32_t SampleBase[ZSS_MAX_INSTRUMENTS];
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

// The song's names, made printable: ZSS_OK or ZSS_ERROR_MEMORY (recorded).
int MakeNames(ApiSong& song, const char* call);
// `size` bytes of a name as a C string: up to the first NUL, every byte that is not printable
// ASCII (control bytes, DEL, and the code page's upper half) as '?', trailing blanks removed.
void PrintableName(const char* raw, std::size_t size, char* out);
// Puts the channels' muting into the voices, after a preparation or a rewind.
void ApplyMuting(const ApiSong& song);

// Starts the song's output from its first tick, once: false when the mixer found no memory.
bool StartSong(ApiSong& song);

// Continues the song from frame `target` of it (at most its end), as a render from its start
// reaches it: ZSS_OK, or ZSS_ERROR_MEMORY recorded under `call`.
int SeekFrames(ApiSong& song, uint64_t target, const char* call);

// Hands out up to `frames` frames of the song from its device's blocks into `buffer`: float
// frames (`floats`, from a device giving them) or the song's 8/16-bit ones; the count, or a
// negative error code recorded under `call`.
long RenderFrames(ApiSong& song, void* buffer, std::size_t frames, bool floats, const char* call);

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
