// Loader, player and mixer together: whatever loads is prepared on the target's own mixed device,
// played for a bounded number of periodic calls, then stopped, released and freed.
#include <cstddef>
#include <cstdint>

#include "core/device.h"
#include "core/rules.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "module/loader.h"
#include "player/player.h"

// Eight seconds of song: long enough for slow tempos to reach several rows and envelopes to run.
static constexpr uint32_t PeriodicCalls = 8 * FUZZ_CALLS_PER_SECOND;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

static void Play(ZSS_Module* module, std::size_t heapBefore, std::size_t fileSize) {
    if (!ZSS_InitModulePlay(module)) return;
    // The mixer's copies (ping-pong loops unrolled) at most double the samples; the row buffer
    // and player state are fixed.
    FuzzRequire(FuzzLiveHeapBytes() - heapBefore <= 2 * FuzzHeapAllowance(fileSize),
                "preparing the module outgrew its file");
    if (ZSS_StartModulePlay()) {
        ZSS_PeriodicRoutine routine = FuzzDeviceRoutine();
        FuzzRequire(routine != nullptr && TickStep != 0, "output started without a routine or a step");
        for (uint32_t i = 0; i < PeriodicCalls; ++i) {
            routine();
            FuzzRequire(PlayerState->TickPeriod != 0, "the player's tick period fell to 0");
        }
        FuzzRequire(ZSS_StopModulePlay(), "play would not stop");
    }
    FuzzRequire(ZSS_DoneModulePlay(), "play would not be released");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBeginRun();
    // The output format comes from the input, so that every conversion gets its share.
    FuzzDeviceConfigure(size == 0 ? 0 : data[size - 1] & 3);
    // The player's rules too: FT2's take paths of their own (Amiga periods, loop overshoot).
    ZSS_SetPlayerRules(size != 0 && (data[size - 1] & 4) ? ZSS_Rules::Ft2 : ZSS_Rules::System);
    ZSS_DeviceList[1] = &FuzzDevice;
    ZSS_DeviceCount = 1;
    FuzzRequire(ZSS_AutoSelectDevice() && ZSS_InitDevice(), "the fuzz device would not start");

    std::size_t before = FuzzLiveHeapBytes();
    ZSS_Module* module = nullptr;
    if (ZSS_LoadModuleFromMemory(data, size, module)) {
        Play(module, before, size);
        FuzzRequire(ZSS_FreeModule(module), "a released module would not free");
    }
    FuzzRequire(FuzzLiveHeapBytes() == before, "playing left memory behind");
    FuzzRequire(ZSS_DoneDevice(), "the fuzz device would not stop");
    return 0;
}
