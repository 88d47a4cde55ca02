// The emulated OS/2 kernel's side of the Control Program: the kernel device drivers that DosOpen
// reaches by name, and what tests can see and steer of its handles and threads. The OS/2
// devices call doscalls.h only.
#pragma once
#include <cstdint>

#include "platform/os2/doscalls.h"

namespace os2emu {

// A kernel device driver, reached by name through DosOpen ("ULTRA1$"). Each routine gets the
// handle so that a driver can tell its clients apart.
struct DeviceDriver {
    const char* Name;
    APIRET (*Open)(HFILE handle);
    void (*Close)(HFILE handle);
    APIRET (*IOCtl)(HFILE handle, ULONG category, ULONG function, void* parameters, ULONG parametersMax,
                    ULONG* parametersLength, void* data, ULONG dataMax, ULONG* dataLength);
    APIRET (*Write)(HFILE handle, const void* buffer, ULONG count, ULONG* written);
};

// Installs a driver (replacing one of the same name), or removes it; handles open on a removed
// driver become invalid.
bool InstallDriver(const DeviceDriver* driver);
void RemoveDriver(const DeviceDriver* driver);

// Called by whatever makes a thread wait (a driver's blocking request): its creator goes on.
void ThreadWaits();

// What tests can see of the Control Program.
struct ThreadInfo {
    bool Exists;
    bool Finished;
    ULONG PriorityClass;
    LONG PriorityDelta;
    ULONG StackSize;
};
ThreadInfo Thread(TID tid);
bool HardErrorsEnabled();
uint32_t OpenHandles();
// Tests: the next DosCreateThread fails.
void FailNextThread();

}  // namespace os2emu
