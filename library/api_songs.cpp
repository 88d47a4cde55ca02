// The songs of the C interface: each in a slot of its own, found from its handle without a
// lock, and held under the slot's lock for the length of a call, so that calls on one song from
// several threads take turns (a close waits for a render in progress) while calls on different
// songs run side by side.
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "core/device.h"
#include "library/api_state.h"
#include "module/loader.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"

namespace zss_api {

// A handle is the slot's index in its low 16 bits and the slot's generation (1..65535) above,
// so that a closed song's handle stays invalid: slots are made fresh until all 65536 exist and
// only then taken again, oldest freed first.
constexpr uint32_t ChunkSlots = 256;
constexpr uint32_t MaxChunks = 256;
constexpr uint32_t MaxSlots = ChunkSlots * MaxChunks;
constexpr uint32_t NoSlot = MaxSlots;

struct Slot {
    std::mutex Lock;
    std::atomic<zss_song> Handle{0};  // 0 while the slot holds no song
    ApiSong* Song = nullptr;          // under Lock
    uint16_t Generation = 0;          // under RegistryLock
    uint32_t NextFree = NoSlot;       // under RegistryLock
};

// Chunks are made on demand and kept for the process's life: a slot never moves or goes away,
// so a handle can be looked at without a lock.
static std::atomic<Slot*> Chunks[MaxChunks];
// Opens and closes take the registry's lock, for the free slots; no other call does.
static std::mutex RegistryLock;
static uint32_t SlotsMade = 0;
static uint32_t FreeFirst = NoSlot;
static uint32_t FreeLast = NoSlot;

static Slot* SlotAt(uint32_t index) {
    Slot* chunk = Chunks[index / ChunkSlots].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : &chunk[index % ChunkSlots];
}

static void FreeSlot(uint32_t index) {
    std::lock_guard<std::mutex> registry(RegistryLock);
    Slot* slot = SlotAt(index);
    slot->NextFree = NoSlot;
    if (FreeLast == NoSlot)
        FreeFirst = index;
    else
        SlotAt(FreeLast)->NextFree = index;
    FreeLast = index;
}

int Register(ApiSong* song, zss_song* handle) {
    uint32_t index = NoSlot;
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> registry(RegistryLock);
        if (SlotsMade < MaxSlots) {
            const uint32_t chunk = SlotsMade / ChunkSlots;
            if (Chunks[chunk].load(std::memory_order_relaxed) == nullptr) {
                Slot* made = new (std::nothrow) Slot[ChunkSlots];
                if (made == nullptr) return Fail(ZSS_ERROR_MEMORY, "out of memory for the song's handle");
                Chunks[chunk].store(made, std::memory_order_release);
            }
            index = SlotsMade++;
        } else if (FreeFirst != NoSlot) {
            index = FreeFirst;
            FreeFirst = SlotAt(index)->NextFree;
            if (FreeFirst == NoSlot) FreeLast = NoSlot;
        } else {
            return Fail(ZSS_ERROR_MEMORY, "65536 songs are open: close one first");
        }
        slot = SlotAt(index);
        if (++slot->Generation == 0) slot->Generation = 1;
    }
    const zss_song value = (zss_song{slot->Generation} << 16) | index;
    std::lock_guard<std::mutex> lock(slot->Lock);
    slot->Song = song;
    slot->Handle.store(value, std::memory_order_release);
    *handle = value;
    return ZSS_OK;
}

Call::Call(zss_song handle, const char* name) {
    Slot* slot = SlotAt(handle & 0xFFFFu);
    // The quick look spares a closed song's caller the lock; the look under it decides.
    if (handle != 0 && slot != nullptr && slot->Handle.load(std::memory_order_acquire) == handle) {
        slot->Lock.lock();
        if (slot->Handle.load(std::memory_order_relaxed) == handle) {
            Held = slot;
            Song = slot->Song;
            Previous = ZSS_ThreadEngine;
            ZSS_ThreadEngine = &Song->Engine;
            return;
        }
        slot->Lock.unlock();
    }
    Fail(ZSS_ERROR_NOT_OPEN, "%s: the song is not open", name);
}

Call::~Call() {
    if (Held == nullptr) return;
    ZSS_ThreadEngine = Previous;
    Held->Lock.unlock();
}

void Call::Close() {
    Slot* slot = Held;
    const uint32_t index = slot->Handle.load(std::memory_order_relaxed) & 0xFFFFu;
    slot->Handle.store(0, std::memory_order_release);
    ReleaseSong(Song);
    slot->Song = nullptr;
    Song = nullptr;
    ZSS_ThreadEngine = Previous;
    Held = nullptr;
    slot->Lock.unlock();
    FreeSlot(index);
}

ApiSong* NewSong() {
    ApiSong* song = new (std::nothrow) ApiSong{};
    if (song == nullptr) return nullptr;
    song->Engine.Render.Buffer = static_cast<uint8_t*>(std::aligned_alloc(64, ZSS_RENDER_BUFFER_BYTES));
    if (song->Engine.Render.Buffer == nullptr) {
        delete song;
        return nullptr;
    }
    song->Output = ApiOutput{44100, 2, 16};
    song->PassFrames = -1;
    song->Volume = 128;
    song->Rules = ZSS_Rules::System;
    return song;
}

bool StartDevice(const ApiOutput& output) {
    // Blocks that run on to the next player tick: the fewest calls, and the same frames.
    ZSS_RenderConfigure(output.Rate, output.Channels == 2, output.Bits == 16, true);
    // Each block keeps its voices' starts, for zss_channel_level.
    ZSS_RenderKeepVoiceStarts(true);
    ZSS_Devices().List[1] = &ZSS_Render().Device;
    ZSS_Devices().Count = 1;
    return ZSS_AutoSelectDevice() && ZSS_InitDevice();
}

void StopDevice() {
    ZSS_DoneDevice();
    ZSS_Devices().List[1] = nullptr;
    ZSS_Devices().Count = 0;
}

void ReleaseSong(ApiSong* song) {
    if (song == nullptr) return;
    {
        ZSS_EngineScope on(song->Engine);
        if (song->Started) {
            ZSS_StopModulePlay();
            ZSS_FollowerStop();
        }
        ZSS_DoneModulePlay();
        if (song->Module != nullptr) ZSS_FreeModule(song->Module);
        StopDevice();
    }
    std::free(song->Engine.Render.Buffer);
    std::free(song->Names);
    delete song;
}

int PrepareModule(ApiSong& song, const char* call) {
    if (song.Module->ChannelCount > ZSS_ROWBUFFER_CHANNELS) return ZSS_ERROR_UNSUPPORTED;
    ZSS_SetPlayerRules(song.Rules);
    // With a module the player takes, a refusal is memory that ran out; so is every sample the
    // mixer refuses, and a song without them would play wrong.
    const bool prepared = ZSS_InitModulePlay(song.Module);
    if (prepared && ZSS_Player().SamplesRefused == 0) {
        ApplyMuting(song);
        // The length depends on the output's rate and the rules, which may just have changed.
        song.PassFrames = -1;
        return ZSS_OK;
    }
    if (prepared) ZSS_DoneModulePlay();
    return Fail(ZSS_ERROR_MEMORY, "%s: out of memory for the player", call);
}

}  // namespace zss_api
