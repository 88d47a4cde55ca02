/*
 * Runs one input through loading, preparation, playing and release, and aborts when a check fails.
 * FuzzPlay sets up the device and takes a heap baseline, Play drives the periodic routine by hand,
 * and the heap is compared again after the module is freed. Input that is refused is not a
 * failure, but memory left behind is.
 */
#include "core/engine.h"
#include "fuzz/player_run.h"

#include "core/device.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "module/loader.h"
#include "player/player.h"

// Stops at 0, because the unsigned difference would wrap if the heap had shrunk.
static std::size_t HeapAbove(std::size_t before) {
    const std::size_t now = FuzzLiveHeapBytes();
    return now > before ? now - before : 0;
}

static bool Play(ZSS_Module* module, std::size_t heapBefore, std::size_t fileSize, uint32_t calls,
                 FuzzPlayResult& result) {
    if (!ZSS_InitModulePlay(module)) return false;
    // The mixer's copies (ping-pong loops unrolled) at most double the samples; the row buffer
    // and player state are fixed.
    result.HeapWhilePrepared = HeapAbove(heapBefore);
    FuzzRequire(result.HeapWhilePrepared <= 2 * FuzzHeapAllowance(fileSize), "preparing the module outgrew its file");
    // A refused start leaves Played false, yet the prepared module must still be released below.
    if (ZSS_StartModulePlay()) {
        ZSS_PeriodicRoutine routine = FuzzDeviceRoutine();
        FuzzRequire(routine != nullptr && ZSS_Player().TickStep != 0, "output started without a routine or a step");
        for (uint32_t i = 0; i < calls; ++i) {
            routine();
            FuzzRequire(ZSS_Player().State->TickPeriod != 0, "the player's tick period fell to 0");
        }
        FuzzRequire(ZSS_StopModulePlay(), "play would not stop");
        result.Played = true;
    }
    FuzzRequire(ZSS_DoneModulePlay(), "play would not be released");
    return true;
}

FuzzPlayResult FuzzPlay(const uint8_t* data, std::size_t size, uint8_t format, ZSS_Rules rules, uint32_t calls) {
    FuzzPlayResult result;
    FuzzDeviceConfigure(format);
    ZSS_SetPlayerRules(rules);
    // The list is filled from index 1, so this single entry goes with a Count of 1.
    ZSS_Devices().List[1] = &FuzzDevice;
    ZSS_Devices().Count = 1;
    FuzzRequire(ZSS_AutoSelectDevice() && ZSS_InitDevice(), "the fuzz device would not start");

    // Taken after the device has started, so that its own allocations are not charged to the
    // module.
    const std::size_t before = FuzzLiveHeapBytes();
    ZSS_Module* module = nullptr;
    if (ZSS_LoadModuleFromMemory(data, size, module)) {
        result.Loaded = true;
        Play(module, before, size, calls, result);
        FuzzRequire(ZSS_FreeModule(module), "a released module would not free");
    }
    FuzzRequire(HeapAbove(before) <= FuzzHeapSlack, "playing left memory behind");
    FuzzRequire(ZSS_DoneDevice(), "the fuzz device would not stop");
    return result;
}
