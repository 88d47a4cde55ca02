// The engine record: everything that playing one song changes, in one place. The system's own
// interface (ZSS_*) and the two players run on the process's default engine; each song of the
// C interface owns one of its own, so that songs play side by side on any threads. The
// emulated PC and the emulated OS/2 services are the process's and stay outside.
//
// Code reaches the engine of the call it runs in through one per-thread pointer: every thread
// starts on the default engine (the players' periodic routine runs on the machine's event
// thread), and each C interface call points its thread at its song's engine for the call's
// length (ZSS_EngineScope). The accessors below name one subsystem's part each.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/device.h"
#include "core/text.h"
#include "core/voice.h"
#include "mixer/mix_quality.h"
#include "mixer/mixer.h"
#include "module/loader.h"
#include "player/player.h"
#include "render/render_output.h"
#include "render/song_follower.h"

enum class ZSS_Rules : uint8_t;

// module/: the registered loaders, the XM loader's place in the image, and why the last load was
// refused.
struct ZSS_LoaderRecord {
    uint32_t Count = 0;
    ZSS_Loader* List[ZSS_LOADER_CAPACITY + 1] = {};  // positions 1..Count
    bool Ready = false;
    ZSS_Loader Xm = {};
    // Where the XM loader's next step continues in the image (the end of the last pattern, for
    // the instruments), and the layout of the file's version, set by its LoadHeader.
    std::size_t XmReadPosition = 0;
    bool XmInstrumentsFirst = false;
    bool XmShortPatternHeaders = false;
    // Why the last load was refused, in words for a person ("pattern 3: header cut short"); empty
    // after a load that succeeded. Loading clears it first; the first reason given is kept.
    ZSS_Text Failure = {};
    ZSS_LoadFailureKind FailureKind = ZSS_LoadFailureKind::Damaged;
    // What a load that succeeded had to leave out because the file ends early, in the same words
    // ("instrument 11: header cut short"): the first structure cut short, which is kept as far as
    // it goes, everything after it empty. Empty after a whole file and after a refusal.
    ZSS_Text Shortfall = {};
};

// player/: the prepared module, its playing state and row buffer.
struct ZSS_PlayerRecord {
    bool Running = false;
    ZSS_PlayerState* State = nullptr;
    ZSS_Module* Module = nullptr;
    ZSS_RowBufferRow* RowBuffer = nullptr;  // ZSS_ROWBUFFER_ROWS rows
    // The current pattern's rows decoded so far, where its packed data goes on, and whether it
    // has ended (ZSS_DecodedRow).
    uint16_t DecodedRows = 0;
    uint32_t DecodePosition = 0;
    bool DecodeEnded = false;
    uint8_t SongVolume = 64;                // the song's own global volume (G, H), 0..64
    uint32_t TickStep = 0;                  // clock units the next periodic call adds
    // Tools that follow the song tick by tick (tracing, song-end detection) set this; it is
    // called after every player tick, once the envelopes have moved. Null while nobody listens.
    void (*TickObserver)() = nullptr;
    uint32_t SamplesRefused = 0;  // samples the device refused at the last preparation
    // The song's course alone (orders, rows, ticks, timing), for measuring its length: only the
    // commands that steer it act (ZSS_ProcessRow); notes, the other commands, the envelopes and
    // the voices' rates and volumes, which never steer it, are left as they are.
    bool CourseOnly = false;
};

// core/: the voice table the voice layer writes and the device reads, and the system's volume.
struct ZSS_VoiceRecord {
    ZSS_Voice* Table = nullptr;
    uint16_t Active = 0;
    uint8_t GlobalVolume = 128;  // the system's global volume, 0..128
    // A seek's pass: the final volumes and pannings, and the device's weights from them, wait
    // with their flags set for ZSS_SettleVoiceLevels, since nothing heard comes of them until the
    // pass ends and every input to them sets the flag when it changes.
    bool LevelsDeferred = false;
};

// core/: the device list and the current device.
struct ZSS_DeviceRecord {
    ZSS_Device* List[ZSS_MAX_DEVICES + 1] = {};  // 0: current device; 1..4: registered
    uint32_t Count = 0;
    int32_t SelectedIndex = -1;
    bool Selected = false;
    ZSS_DeviceOps* CurrentOps = nullptr;
    bool Ready = false;
    bool OutputRunning = false;
    ZSS_PeriodicRoutine OutputRoutine = nullptr;
    // Set by ZSS_DoneDevice even when the driver's Done fails (position 0 then stays filled), so
    // nothing is forwarded to a device whose voice table is gone.
    bool CurrentShutDown = false;
};

// mixer/: the software mixer's state while a mixed-mode device runs.
struct ZSS_MixerRecord {
    bool Ready = false;
    ZSS_MixerStateRecord* State = nullptr;
    // The quality the next start mixes with, and the sample copies its kernels read.
    ZSS_MixQualityRecord Quality = {};
};

// core/rules.h: the rules chosen for the next preparation and those of the module prepared.
struct ZSS_RuleRecord {
    ZSS_Rules Chosen = {};  // ZSS_Rules::System
    uint64_t Active = 0;
};

struct ZSS_Engine {
    ZSS_LoaderRecord Loaders = {};
    ZSS_PlayerRecord Player = {};
    ZSS_VoiceRecord Voices = {};
    ZSS_DeviceRecord Devices = {};
    ZSS_MixerRecord Mixer = {};
    ZSS_RuleRecord Rules = {};
    // Without an initialiser: an engine made with `new ZSS_Engine` (a measurement's) leaves its
    // 8 KiB to ZSS_FollowerStart, which clears what is read; `{}` and static engines zero it.
    ZSS_SongFollower Follower;
    ZSS_RenderOutput Render = {};
};

extern ZSS_Engine ZSS_DefaultEngine;

// Initial-exec: one pointer in the static TLS block, read with one load on the periodic path,
// where the general-dynamic model of a shared library would call __tls_get_addr in every function.
extern __thread ZSS_Engine* ZSS_ThreadEngine __attribute__((tls_model("initial-exec")));

inline ZSS_Engine& ZSS_CurrentEngine() { return *ZSS_ThreadEngine; }
inline ZSS_LoaderRecord& ZSS_Loaders() { return ZSS_ThreadEngine->Loaders; }
inline ZSS_PlayerRecord& ZSS_Player() { return ZSS_ThreadEngine->Player; }
inline ZSS_VoiceRecord& ZSS_Voices() { return ZSS_ThreadEngine->Voices; }
inline ZSS_DeviceRecord& ZSS_Devices() { return ZSS_ThreadEngine->Devices; }
inline ZSS_MixerRecord& ZSS_Mixer() { return ZSS_ThreadEngine->Mixer; }
inline ZSS_RuleRecord& ZSS_PlayRules() { return ZSS_ThreadEngine->Rules; }
inline ZSS_SongFollower& ZSS_Follower() { return ZSS_ThreadEngine->Follower; }
inline ZSS_RenderOutput& ZSS_Render() { return ZSS_ThreadEngine->Render; }

// Points this thread at `engine` for the scope's length, and back at the one before.
class ZSS_EngineScope {
public:
    explicit ZSS_EngineScope(ZSS_Engine& engine) : Previous(ZSS_ThreadEngine) { ZSS_ThreadEngine = &engine; }
    ~ZSS_EngineScope() { ZSS_ThreadEngine = Previous; }
    ZSS_EngineScope(const ZSS_EngineScope&) = delete;
    ZSS_EngineScope& operator=(const ZSS_EngineScope&) = delete;

private:
    ZSS_Engine* Previous;
};
