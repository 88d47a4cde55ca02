/*
 * Implements a mixed-mode device without a timer or hardware behind it. Starting output sets up
 * the mixer on a static block and keeps the periodic routine, which the caller then fetches and
 * calls itself. FuzzDeviceConfigure must fill the record first, since starting output reads its
 * mode.
 */
#include "core/engine.h"
#include "fuzz/fuzz_device.h"

#include <cstring>

#include "mixer/mixer.h"
#include "player/player.h"

// A low rate keeps each run cheap; the mixer's paths are the same at any rate.
static constexpr uint32_t MixRate = 8000;
// 8000 / 100 = 80 frames, one periodic call's worth; at 4 bytes a frame for 16-bit stereo the
// block takes 320 bytes.
static constexpr uint32_t BlockFrames = MixRate / FUZZ_CALLS_PER_SECOND;

struct FuzzOutput {
    ZSS_PeriodicRoutine Routine;
    uint8_t Block[BlockFrames * 4];
};

static FuzzOutput Output;

static bool FuzzTrue() { return true; }

// Stores the routine only after the mixer is ready, so a failed first start leaves it null.
static bool FuzzStart(ZSS_PeriodicRoutine routine) {
    std::memset(Output.Block, 0, sizeof Output.Block);
    ZSS_Player().TickStep = ZSS_CLOCK_RATE / FUZZ_CALLS_PER_SECOND;
    if (!ZSS_MixerInit(MixRate, BlockFrames, 0, reinterpret_cast<uintptr_t>(Output.Block), FuzzDevice.Mode))
        return false;
    Output.Routine = routine;
    return true;
}

static bool FuzzStop(ZSS_PeriodicRoutine) {
    Output.Routine = nullptr;
    return ZSS_MixerDone();
}

static ZSS_DeviceOps FuzzOps = {FuzzTrue,          FuzzTrue,          FuzzTrue,
                                ZSS_MixLoadSample, ZSS_MixFreeSample, ZSS_DeviceReserved,
                                FuzzStart,         FuzzStop,          ZSS_MixUpdateVoices};

ZSS_Device FuzzDevice;

// Bit 0 selects stereo and bit 1 selects 16 bits; higher bits are ignored.
void FuzzDeviceConfigure(uint8_t format) {
    bool stereo = (format & 1) != 0;
    bool sixteen = (format & 2) != 0;
    FuzzDevice = ZSS_Device{};
    FuzzDevice.Ops = &FuzzOps;
    FuzzDevice.Available = true;
    FuzzDevice.Name.Assign("Fuzz (Mixed mode)");
    FuzzDevice.Caps = ZSS_CAP_MIXED | (stereo ? ZSS_CAP_STEREO : ZSS_CAP_MONO) |
                      (sixteen ? ZSS_CAP_16BIT | ZSS_CAP_SIGNED : ZSS_CAP_8BIT | ZSS_CAP_UNSIGNED);
    FuzzDevice.MixFrequency = MixRate;
    FuzzDevice.MaxVoices = ZSS_MAX_VOICES;
}

ZSS_PeriodicRoutine FuzzDeviceRoutine() { return Output.Routine; }
