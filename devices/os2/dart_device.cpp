// The direct audio device's record, registration, start and stop.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "core/engine.h"
#include "devices/os2/dart.h"
#include "mixer/mixer.h"
#include "platform/console/console.h"
#include "platform/os2/doscalls.h"
#include "player/player.h"

ZSS_Device ZSS_DartDevice;
ZSS_DeviceOps ZSS_DartOps;

uint16_t DartDeviceId = 0;
uint32_t DartFrameRate = 0;
uint32_t DartFramesPerCall = 0;
uint32_t DartBytesPerFrame = 0;
uint32_t DartBytesPerCall = 0;
ZSS_PeriodicRoutine DartRoutine = nullptr;
uint32_t DartBufferCount = 0;
uint32_t DartNextBuffer = 0;
MCI_MIX_BUFFER DartBuffers[DART_MAX_BUFFERS];
MCI_MIXSETUP_PARMS DartMixSetup;
MCI_BUFFER_PARMS DartBufferParms;
bool DartStopRequested = false;

static constexpr const char* DartName = "DART Device Driver";
static char LastError[128] = "";

// The hand-off between the stop and the event routine's stopping of the stream. A stream that
// is not delivering events (it ran dry and nobody requeued) is stopped here after a bound. The
// stop sleeps between looks, so the stream's events go on meanwhile.
static std::mutex StopLock;
static bool StreamStopped = false;
static constexpr ULONG StopPollMs = 32;
static constexpr uint32_t StopPolls = 2000 / StopPollMs;

static bool DartTrue() { return true; }

bool DartCommand(uint16_t deviceId, uint16_t message, uint32_t flags, void* parameters) {
    const ULONG rc = mciSendCommand(deviceId, message, flags, parameters, 0);
    if (rc == 0) return true;
    mciGetErrorString(rc, LastError, sizeof LastError);
    return false;
}

void DartStreamStopped() {
    std::lock_guard<std::mutex> lock(StopLock);
    StreamStopped = true;
}

static bool Stopped() {
    std::lock_guard<std::mutex> lock(StopLock);
    return StreamStopped;
}

static void WriteStartFailure() {
    ZSS_WriteLine(std::string("DEV_FAIL: ERROR! Failed to start ") + DartName + " output!");
    // What the audio system said: the user can act on it.
    if (LastError[0] != '\0') ZSS_WriteLine(std::string("DEV_FAIL:        - ") + LastError);
}

void ZSS_RegisterDartDevice() {
    ZSS_DartOps = ZSS_DeviceOps{DartTrue, DartTrue, DartTrue, ZSS_MixLoadSample, ZSS_MixFreeSample,
                                ZSS_DeviceReserved, DartStartOutput, DartStopOutput, ZSS_MixUpdateVoices};
    ZSS_DartDevice.Ops = &ZSS_DartOps;
    ZSS_WriteLine("DEV_INIT: Device - OS/2 Warp Direct Audio (DART) Device Driver 0.0.2ALPHA");
    ZSS_Device& d = ZSS_DartDevice;
    d.Available = true;
    d.Name.Assign(DartName);
    d.Revision.Clear();
    d.DriverVersion.Clear();
    d.Caps = ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED | ZSS_CAP_MIXED;
    d.BasePort = 0;
    d.Irq = d.Dma1 = d.Dma2 = 0;
    d.MemorySize = 0;
    d.MixFrequency = 44100;
    d.MaxVoices = 256;
}

// A start that failed after the open leaves nothing behind, so that the next start begins afresh.
static bool FailStart(bool buffersAllocated) {
    char reason[sizeof LastError];
    std::memcpy(reason, LastError, sizeof reason);
    if (buffersAllocated) DartCommand(DartDeviceId, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &DartBufferParms);
    MCI_GENERIC_PARMS generic{};
    DartCommand(DartDeviceId, MCI_CLOSE, MCI_WAIT, &generic);
    DartDeviceId = 0;
    std::memcpy(LastError, reason, sizeof reason);
    WriteStartFailure();
    return false;
}

bool DartStartOutput(ZSS_PeriodicRoutine routine) {
    const ZSS_Device& d = ZSS_DartDevice;
    LastError[0] = '\0';
    DartFrameRate = d.MixFrequency;
    ZSS_Player().TickStep = DART_TICK_STEP;
    DartFramesPerCall = DartFrameRate / DART_CALLS_PER_SECOND;
    DartBytesPerFrame = 1;
    if (d.Caps & ZSS_CAP_STEREO) DartBytesPerFrame *= 2;
    if (d.Caps & ZSS_CAP_16BIT) DartBytesPerFrame *= 2;
    DartBytesPerCall = DartFramesPerCall * DartBytesPerFrame;

    // A device a failed stop left open goes first, or it would refuse this open.
    if (DartDeviceId != 0) {
        MCI_GENERIC_PARMS generic{};
        DartCommand(DartDeviceId, MCI_CLOSE, MCI_WAIT, &generic);
        DartDeviceId = 0;
    }
    MCI_AMP_OPEN_PARMS open{};
    open.pszDeviceType = reinterpret_cast<const char*>(uintptr_t{MCI_DEVTYPE_AUDIO_AMPMIX} | uintptr_t{2} << 16);
    if (!DartCommand(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open)) {
        WriteStartFailure();
        return false;
    }
    DartDeviceId = open.usDeviceID;

    std::memset(&DartMixSetup, 0, sizeof DartMixSetup);
    DartMixSetup.ulBitsPerSample = (d.Caps & ZSS_CAP_16BIT) ? 16 : 8;
    DartMixSetup.ulFormatTag = MCI_WAVE_FORMAT_PCM;
    DartMixSetup.ulSamplesPerSec = d.MixFrequency;
    DartMixSetup.ulChannels = (d.Caps & ZSS_CAP_STEREO) ? 2 : 1;
    DartMixSetup.ulFormatMode = MCI_PLAY;
    DartMixSetup.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
    DartMixSetup.pmixEvent = DartEvent;
    if (DartDeviceId == 0 || !DartCommand(DartDeviceId, MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &DartMixSetup))
        return FailStart(false);

    DartBufferCount = DART_MAX_BUFFERS;
    std::memset(DartBuffers, 0, sizeof DartBuffers);
    std::memset(&DartBufferParms, 0, sizeof DartBufferParms);
    DartBufferParms.ulNumBuffers = DartBufferCount;
    DartBufferParms.ulBufferSize = DartBytesPerCall * DART_CALLS_PER_BUFFER;
    DartBufferParms.pBufList = DartBuffers;
    if (!DartCommand(DartDeviceId, MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &DartBufferParms))
        return FailStart(false);
    // The audio system may grant fewer buffers than asked for; only those exist.
    if (DartBufferParms.ulNumBuffers < DartBufferCount) DartBufferCount = DartBufferParms.ulNumBuffers;
    if (DartBufferCount == 0) return FailStart(true);
    for (uint32_t i = 0; i < DartBufferCount; ++i) {
        std::memset(DartBuffers[i].pBuffer, 0, DartBufferParms.ulBufferSize);
        DartBuffers[i].ulBufferLength = DartBufferParms.ulBufferSize;
    }

    DartRoutine = routine;
    DartStopRequested = false;
    {
        std::lock_guard<std::mutex> lock(StopLock);
        StreamStopped = false;
    }
    // The amplifier-mixer takes 16-bit points signed and 8-bit points unsigned.
    const uint16_t sign = (d.Caps & ZSS_CAP_16BIT) ? ZSS_CAP_SIGNED : ZSS_CAP_UNSIGNED;
    const uint16_t format = static_cast<uint16_t>((d.Caps & ~(ZSS_CAP_SIGNED | ZSS_CAP_UNSIGNED)) | sign);
    ZSS_MixerInit(DartFrameRate, DartFramesPerCall, 0, 0, format);

    if (DartBufferCount > 1) {
        DartNextBuffer = 2 % DartBufferCount;
        DartMixSetup.pmixWrite(DartMixSetup.ulMixHandle, &DartBuffers[0], 2);
    } else {
        DartNextBuffer = 1 % DartBufferCount;
        DartMixSetup.pmixWrite(DartMixSetup.ulMixHandle, &DartBuffers[0], 1);
    }
    ZSS_WriteLine(std::string("DEV_INIT: Starting ") + DartName + " output...");
    return true;
}

bool DartStopOutput(ZSS_PeriodicRoutine) {
    std::atomic_ref<bool>(DartStopRequested).store(true, std::memory_order_release);
    for (uint32_t i = 0; i < StopPolls && !Stopped(); ++i) DosSleep(StopPollMs);
    MCI_GENERIC_PARMS generic{};
    // The stream did not come round to stop itself: stopping it here waits for any event
    // routine still running.
    if (!Stopped()) DartCommand(DartDeviceId, MCI_STOP, MCI_WAIT, &generic);

    if (DartCommand(DartDeviceId, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &DartBufferParms)) {
        if (DartCommand(DartDeviceId, MCI_CLOSE, MCI_WAIT, &generic)) DartDeviceId = 0;
        else ZSS_WriteLine(std::string("DEV_FAIL:        - ") + LastError);
    } else {
        ZSS_WriteLine(std::string("DEV_FAIL:        - ") + LastError);
    }
    ZSS_MixerDone();
    ZSS_WriteLine(std::string("DEV_INIT: ") + DartName + " output stopped.");
    return true;
}
