#include "core/engine.h"
#include "devices/dos/nosound.h"

#include "devices/dos/timer.h"
#include "mixer/mixer.h"
#include "platform/console/console.h"
#include "player/player.h"

ZSS_Device ZSS_NoSoundDevice;
ZSS_DeviceOps ZSS_NoSoundOps;

// Mixing at a low rate keeps the work inside the timer interrupt small; MixFrequency (44100)
// is only what the displays show.
static constexpr uint32_t NoSoundMixRate = 5000;
static constexpr uint32_t NoSoundCallsPerSecond = 50;
static constexpr uint32_t NoSoundBlockFrames = NoSoundMixRate / NoSoundCallsPerSecond;
static constexpr uint32_t NoSoundPeriod = ZSS_CLOCK_RATE / NoSoundCallsPerSecond;

static bool NoSoundDetect() { return true; }
static bool NoSoundInit() { return true; }
static bool NoSoundDone() { return true; }

void ZSS_RegisterNoSoundDevice() {
    ZSS_NoSoundOps = ZSS_DeviceOps{NoSoundDetect,      NoSoundInit,      NoSoundDone,
                                   ZSS_MixLoadSample,  ZSS_MixFreeSample, ZSS_DeviceReserved,
                                   ZSS_NoSoundStart,   ZSS_NoSoundStop,  ZSS_MixUpdateVoices};
    ZSS_NoSoundDevice.Ops = &ZSS_NoSoundOps;
    ZSS_WriteLine("DEV_INIT: Device - No Sound Device Driver (Mixed mode) 0.8.5");
    ZSS_NoSoundDevice.Available = true;
    ZSS_NoSoundDevice.Name.Assign("No Sound (Mixed mode)");
    ZSS_NoSoundDevice.Revision.Clear();
    ZSS_NoSoundDevice.DriverVersion.Clear();
    ZSS_NoSoundDevice.Caps = ZSS_CAP_16BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED | ZSS_CAP_MIXED;
    ZSS_NoSoundDevice.BasePort = 0;
    ZSS_NoSoundDevice.Irq = 0;
    ZSS_NoSoundDevice.Dma1 = 0;
    ZSS_NoSoundDevice.Dma2 = 0;
    ZSS_NoSoundDevice.MemorySize = 0;
    ZSS_NoSoundDevice.MixFrequency = 44100;
    ZSS_NoSoundDevice.MaxVoices = 256;
}

bool ZSS_NoSoundStart(ZSS_PeriodicRoutine routine) {
    ZSS_Player().TickStep = NoSoundPeriod;
    ZSS_MixerInit(NoSoundMixRate, NoSoundBlockFrames, 0, 0, ZSS_NoSoundDevice.Caps);
    // Every block is converted in place and dropped: 16-bit mono output takes half the bytes of
    // the 32-bit values it is made from, so it never overtakes what it still has to read.
    if (ZSS_Mixer().State != nullptr)
        ZSS_Mixer().State->OutputAddress = reinterpret_cast<uintptr_t>(ZSS_Mixer().State->MixBuffer);
    if (ZSS_InstallTimer(routine, NoSoundPeriod)) {
        ZSS_WriteLine("DEV_INIT: Starting No Sound (Mixed mode) output...");
        return true;
    }
    ZSS_WriteLine("DEV_FAIL: ERROR! Failed to start No Sound (Mixed mode) output!");
    ZSS_MixerDone();
    return false;
}

bool ZSS_NoSoundStop(ZSS_PeriodicRoutine routine) {
    bool removed = ZSS_RemoveTimer(routine);
    ZSS_MixerDone();
    ZSS_WriteLine("DEV_INIT: No Sound (Mixed mode) output stopped.");
    return removed;
}
