// The device list: detection, selection, initialisation and forwarding to the current device.
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"


// Keeps one current sound device and forwards sample and output calls to its driver's routine
// table. Slots 1 to ZSS_MAX_DEVICES of the list hold the candidates, while slot 0 points at the
// current one. Detection or auto-selection comes first, then ZSS_InitDevice, which also provides
// the voice table, then output; shutting down runs in reverse, with output stopped before
// ZSS_DoneDevice. The shared flags Selected, Ready, OutputRunning and CurrentShutDown enforce that
// order, and a call made out of turn returns false.
bool ZSS_DeviceReserved(uint32_t) { return true; }

// A device is usable for forwarding while it is selected and has not been shut down.
static bool CurrentDeviceUsable() {
    return ZSS_Devices().Selected && ZSS_Devices().CurrentOps != nullptr && !ZSS_Devices().CurrentShutDown;
}

// Scans upward from slot 1 and stops at the first device whose driver detects itself, so a lower
// slot wins. With none found, the index becomes -1.
int32_t ZSS_DetectDevices() {
    for (uint32_t i = 1; i <= ZSS_Devices().Count && i <= ZSS_MAX_DEVICES; ++i) {
        ZSS_Device* device = ZSS_Devices().List[i];
        if (device != nullptr && device->Ops->Detect()) {
            ZSS_Devices().Selected = true;
            ZSS_Devices().SelectedIndex = static_cast<int32_t>(i);
            return ZSS_Devices().SelectedIndex;
        }
    }
    ZSS_Devices().SelectedIndex = -1;
    ZSS_Devices().Selected = false;
    return -1;
}

bool ZSS_AutoSelectDevice() {
    ZSS_DetectDevices();
    if (!ZSS_Devices().Selected) {
        ZSS_WriteLine("ZSS_FAIL: Failed To Auto Select Device!");
        return false;
    }
    ZSS_Device* device = ZSS_Devices().List[ZSS_Devices().SelectedIndex];
    ZSS_Devices().List[0] = device;
    ZSS_Devices().CurrentOps = device->Ops;
    ZSS_Devices().CurrentShutDown = false;
    device->Frequency = device->MixFrequency;
    device->Mode = device->Caps;
    ZSS_Write("ZSS_INIT: Selected Device - ");
    ZSS_WriteLine(device->Name.View());
    return true;
}

// The lower bound turns away both the -1 of a failed detection and slot 0.
bool ZSS_InitSelectedDevice() {
    if (ZSS_Devices().SelectedIndex < 1 || ZSS_Devices().SelectedIndex > static_cast<int32_t>(ZSS_MAX_DEVICES)) return false;
    ZSS_Device* device = ZSS_Devices().List[ZSS_Devices().SelectedIndex];
    if (device == nullptr) return false;
    ZSS_Devices().List[0] = device;
    ZSS_Devices().CurrentOps = device->Ops;
    bool ready = ZSS_Devices().CurrentOps->Init();
    if (ready) ZSS_Devices().CurrentShutDown = false;
    return ready;
}

// Selected and SelectedIndex survive, so ZSS_InitDevice can bring the same device up again without
// another detection.
bool ZSS_DoneSelectedDevice() {
    if (ZSS_Devices().CurrentOps == nullptr) return false;
    bool done = ZSS_Devices().CurrentOps->Done();
    if (done) {
        ZSS_Devices().List[0] = nullptr;
        ZSS_Devices().CurrentOps = nullptr;
    }
    return done;
}

bool ZSS_InitDevice() {
    if (ZSS_Devices().OutputRunning || ZSS_Devices().Ready) {
        // The global volume goes back to 128 even though the call is refused.
        ZSS_Voices().GlobalVolume = 128;
        return false;
    }
    if (!ZSS_Devices().Selected) return false;
    if (!ZSS_InitSelectedDevice()) return false;
    if (ZSS_Voices().Table == nullptr)
        ZSS_Voices().Table = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
    // Out of memory: the device is taken down again, as if its driver had refused.
    if (ZSS_Voices().Table == nullptr) {
        ZSS_DoneSelectedDevice();
        return false;
    }
    // A table that already existed skipped calloc, so its old voice state must be cleared here.
    std::memset(ZSS_Voices().Table, 0, ZSS_MAX_VOICES * sizeof(ZSS_Voice));
    ZSS_Devices().Ready = true;
    ZSS_Voices().GlobalVolume = 128;
    return true;
}

bool ZSS_DoneDevice() {
    if (ZSS_Devices().OutputRunning || !ZSS_Devices().Ready) return false;
    std::free(ZSS_Voices().Table);
    ZSS_Voices().Table = nullptr;
    ZSS_Devices().Ready = false;
    // Set before the driver is asked: if it refuses, CurrentOps stays set, yet this flag still
    // blocks forwarding.
    ZSS_Devices().CurrentShutDown = true;
    return ZSS_DoneSelectedDevice();
}

// Without a current device only ZSS_MAX_VOICES limits the count; zero is accepted.
bool ZSS_SetActiveVoices(uint32_t count) {
    if (count > ZSS_MAX_VOICES) return false;
    if (ZSS_Devices().List[0] != nullptr && count > ZSS_Devices().List[0]->MaxVoices) return false;
    ZSS_Voices().Active = static_cast<uint16_t>(count);
    return true;
}

bool ZSS_LoadSample(ZSS_Sample* sample) {
    if (!CurrentDeviceUsable()) return false;
    return ZSS_Devices().CurrentOps->LoadSample(sample);
}

bool ZSS_FreeSample(ZSS_Sample* sample) {
    if (!CurrentDeviceUsable()) return false;
    return ZSS_Devices().CurrentOps->FreeSample(sample);
}

bool ZSS_StartOutput(ZSS_PeriodicRoutine routine) {
    if (!CurrentDeviceUsable() || ZSS_Devices().OutputRunning) return false;
    ZSS_Devices().OutputRoutine = routine;
    // Set before the device starts: its first periodic call may come before StartOutput returns,
    // and must already find output running.
    ZSS_Devices().OutputRunning = true;
    if (!ZSS_Devices().CurrentOps->StartOutput(routine)) ZSS_Devices().OutputRunning = false;
    return ZSS_Devices().OutputRunning;
}

bool ZSS_StopOutput() {
    if (!CurrentDeviceUsable() || !ZSS_Devices().OutputRunning) return false;
    bool stopped = ZSS_Devices().CurrentOps->StopOutput(ZSS_Devices().OutputRoutine);
    // If the driver refuses to stop, output still counts as running, and ZSS_DoneDevice keeps
    // returning false.
    ZSS_Devices().OutputRunning = !stopped;
    return stopped;
}
