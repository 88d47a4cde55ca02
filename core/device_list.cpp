// The device list: detection, selection, initialisation and forwarding to the current device.
#include <cstdlib>
#include <cstring>

#include "core/device.h"
#include "platform/console/console.h"

// Selection picks a registered record and copies its pointer to position 0 and its routines to
// ZSS_CurrentOps; the remaining functions check the state flags and then call through those
// routines. Selected, ready and running are separate states, reached in that order, and each
// function returns false when called in the wrong one. All of it is plain global state without
// locking.
ZSS_Device* ZSS_DeviceList[ZSS_MAX_DEVICES + 1] = {};
uint32_t ZSS_DeviceCount = 0;
int32_t ZSS_SelectedIndex = -1;
bool ZSS_DeviceSelected = false;
ZSS_DeviceOps* ZSS_CurrentOps = nullptr;
bool ZSS_DeviceReady = false;
bool ZSS_OutputRunning = false;
ZSS_PeriodicRoutine ZSS_OutputRoutine = nullptr;
uint16_t ZSS_ActiveVoices = 0;
ZSS_Voice* ZSS_VoiceTable = nullptr;

bool ZSS_DeviceReserved(uint32_t) { return true; }

// Set by ZSS_DoneDevice even when the driver's Done fails (position 0 then stays filled), so
// nothing is forwarded to a device whose voice table is gone.
static bool CurrentShutDown = false;

// A device is usable for forwarding while it is selected and has not been shut down.
static bool CurrentDeviceUsable() {
    return ZSS_DeviceSelected && ZSS_CurrentOps != nullptr && !CurrentShutDown;
}

// The first device in list order that answers wins: if 1 fails and 2 answers, the result is 2 and
// later ones are not asked. Only the index and the selected flag change here; position 0 and
// ZSS_CurrentOps keep their old values.
int32_t ZSS_DetectDevices() {
    for (uint32_t i = 1; i <= ZSS_DeviceCount && i <= ZSS_MAX_DEVICES; ++i) {
        ZSS_Device* device = ZSS_DeviceList[i];
        if (device != nullptr && device->Ops->Detect()) {
            ZSS_DeviceSelected = true;
            ZSS_SelectedIndex = static_cast<int32_t>(i);
            return ZSS_SelectedIndex;
        }
    }
    ZSS_SelectedIndex = -1;
    ZSS_DeviceSelected = false;
    return -1;
}

bool ZSS_AutoSelectDevice() {
    ZSS_DetectDevices();
    if (!ZSS_DeviceSelected) {
        ZSS_WriteLine("ZSS_FAIL: Failed To Auto Select Device!");
        return false;
    }
    ZSS_Device* device = ZSS_DeviceList[ZSS_SelectedIndex];
    ZSS_DeviceList[0] = device;
    ZSS_CurrentOps = device->Ops;
    CurrentShutDown = false;
    // Settings made before this call are overwritten by the device's defaults.
    device->Frequency = device->MixFrequency;
    device->Mode = device->Caps;
    ZSS_Write("ZSS_INIT: Selected Device - ");
    ZSS_WriteLine(device->Name.View());
    return true;
}

// Index -1, left by a failed detection, is rejected here. When Init fails, position 0 and
// ZSS_CurrentOps stay set to the device.
bool ZSS_InitSelectedDevice() {
    if (ZSS_SelectedIndex < 1 || ZSS_SelectedIndex > static_cast<int32_t>(ZSS_MAX_DEVICES)) return false;
    ZSS_Device* device = ZSS_DeviceList[ZSS_SelectedIndex];
    if (device == nullptr) return false;
    ZSS_DeviceList[0] = device;
    ZSS_CurrentOps = device->Ops;
    bool ready = ZSS_CurrentOps->Init();
    if (ready) CurrentShutDown = false;
    return ready;
}

// A failing Done leaves the device current, so the call can be repeated; after a success the next
// call returns false.
bool ZSS_DoneSelectedDevice() {
    if (ZSS_CurrentOps == nullptr) return false;
    bool done = ZSS_CurrentOps->Done();
    if (done) {
        ZSS_DeviceList[0] = nullptr;
        ZSS_CurrentOps = nullptr;
    }
    return done;
}

// On a device that is already initialised this returns false, yet still puts the global volume
// back to 128.
bool ZSS_InitDevice() {
    if (ZSS_OutputRunning || ZSS_DeviceReady) {
        ZSS_GlobalVolume = 128;
        return false;
    }
    if (!ZSS_DeviceSelected) return false;
    if (!ZSS_InitSelectedDevice()) return false;
    if (ZSS_VoiceTable == nullptr)
        ZSS_VoiceTable = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
    // An existing table is reused, so old voices have to be cleared here.
    std::memset(ZSS_VoiceTable, 0, ZSS_MAX_VOICES * sizeof(ZSS_Voice));
    ZSS_DeviceReady = true;
    ZSS_GlobalVolume = 128;
    return true;
}

// Refused while output runs, because the periodic routine may still use the voice table. After
// that check the table is freed whatever the driver says, so false can mean either a refusal or a
// failed Done with the table already gone.
bool ZSS_DoneDevice() {
    if (ZSS_OutputRunning || !ZSS_DeviceReady) return false;
    std::free(ZSS_VoiceTable);
    ZSS_VoiceTable = nullptr;
    ZSS_DeviceReady = false;
    CurrentShutDown = true;
    return ZSS_DoneSelectedDevice();
}

// The first limit is the size of the voice table, the second that of the current device; with no
// current device only the first applies. Zero is accepted.
bool ZSS_SetActiveVoices(uint32_t count) {
    if (count > ZSS_MAX_VOICES) return false;
    if (ZSS_DeviceList[0] != nullptr && count > ZSS_DeviceList[0]->MaxVoices) return false;
    ZSS_ActiveVoices = static_cast<uint16_t>(count);
    return true;
}

bool ZSS_LoadSample(ZSS_Sample* sample) {
    if (!CurrentDeviceUsable()) return false;
    return ZSS_CurrentOps->LoadSample(sample);
}

// After ZSS_DoneDevice this returns false without reaching the driver, so samples have to be freed
// before it.
bool ZSS_FreeSample(ZSS_Sample* sample) {
    if (!CurrentDeviceUsable()) return false;
    return ZSS_CurrentOps->FreeSample(sample);
}

bool ZSS_StartOutput(ZSS_PeriodicRoutine routine) {
    if (!CurrentDeviceUsable() || ZSS_OutputRunning) return false;
    ZSS_OutputRoutine = routine;
    // Set before the device starts: its first periodic call may come before StartOutput returns,
    // and must already find output running.
    ZSS_OutputRunning = true;
    // A failed start takes back only the flag; ZSS_OutputRoutine keeps the routine.
    if (!ZSS_CurrentOps->StartOutput(routine)) ZSS_OutputRunning = false;
    return ZSS_OutputRunning;
}

bool ZSS_StopOutput() {
    if (!CurrentDeviceUsable() || !ZSS_OutputRunning) return false;
    bool stopped = ZSS_CurrentOps->StopOutput(ZSS_OutputRoutine);
    // If the driver cannot stop, output still counts as running, and ZSS_DoneDevice goes on
    // refusing to free the voices.
    ZSS_OutputRunning = !stopped;
    return stopped;
}
