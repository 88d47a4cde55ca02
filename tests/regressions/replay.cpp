/*
 * Plays one image on the fuzz device by calling the periodic routine directly `calls` times, then
 * undoes each stage in reverse order. Live heap bytes counted before the load and after the free
 * show what the module left behind.
 */
#include "tests/regressions/replay.h"

#include <string>

#include "core/device.h"
#include "fuzz/fuzz_device.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "tests/support/live_heap.h"

ReplayResult Replay(const uint8_t* image, std::size_t size, uint8_t format, uint32_t calls) {
    // Reserved up front so that its growth does not count as the module's.
    static std::string output;
    output.reserve(1 << 16);
    output.clear();
    ZSS_ConsoleCapture(&output);
    if (!ZSS_LoadersReady) ZSS_RegisterLoaders();
    FuzzDeviceConfigure(format);
    ZSS_DeviceList[1] = &FuzzDevice;
    ZSS_DeviceCount = 1;
    ReplayResult result;
    if (!ZSS_AutoSelectDevice() || !ZSS_InitDevice()) return result;
    // Counted after the device is set up, and again before it is released, so the device's own
    // memory stays out of the difference.
    const std::size_t before = LiveHeapBytes();
    ZSS_Module* module = nullptr;
    result.Loaded = ZSS_LoadModuleFromMemory(image, size, module);
    if (result.Loaded) {
        if (ZSS_InitModulePlay(module)) {
            result.HeapWhileLoaded = LiveHeapBytes() - before;
            if (ZSS_StartModulePlay()) {
                ZSS_PeriodicRoutine routine = FuzzDeviceRoutine();
                for (uint32_t i = 0; i < calls; ++i) routine();
                result.Played = ZSS_StopModulePlay();
            }
            ZSS_DoneModulePlay();
        }
        ZSS_FreeModule(module);
    }
    const std::size_t after = LiveHeapBytes();
    // The sizes are unsigned: a heap that ended smaller than it began would wrap to a huge number,
    // so that counts as 0.
    result.HeapLeft = after > before ? after - before : 0;
    ZSS_DoneDevice();
    ZSS_ConsoleCapture(nullptr);
    return result;
}
