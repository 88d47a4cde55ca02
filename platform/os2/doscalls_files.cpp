// Device handles: DosOpen finds an installed kernel driver by name; the other handle calls are
// forwarded to the driver behind the handle. There is no file system behind DosOpen.
#include <cstring>
#include <mutex>

#include "platform/os2/kernel.h"

// Keeps a table of drivers and a table of open handles, both guarded by HandleLock. DosOpen looks
// a driver up by name, reserves a handle slot for it and then calls its Open routine; the other
// handle calls use DriverOf to turn the handle back into that driver. Driver routines run with the
// lock released, so a request that blocks does not hold up calls on other handles. Removing a
// driver also frees the handle slots that point to it.
static constexpr uint32_t MaxDrivers = 4;
static constexpr uint32_t MaxHandles = 16;
// A handle is its slot index plus this offset: slot 0 is handle 3 and slot 15 is handle 18. Zero
// can therefore not be a handle, which DosOpen relies on to tell that no slot was free.
static constexpr HFILE FirstHandle = 3;  // after standard input, output and error

struct HandleSlot {
    const os2emu::DeviceDriver* Driver;  // null: free
};

static std::mutex HandleLock;
static const os2emu::DeviceDriver* Drivers[MaxDrivers] = {};
static HandleSlot Handles[MaxHandles] = {};
static bool HardErrors = true;

// Only the pointer is kept, so the DeviceDriver and its name must live as long as the
// installation. The result is false for a missing name, or when all four slots hold drivers of
// other names.
bool os2emu::InstallDriver(const os2emu::DeviceDriver* driver) {
    if (driver == nullptr || driver->Name == nullptr) return false;
    std::lock_guard<std::mutex> lock(HandleLock);
    // The same name is looked for first, so that a driver can be replaced even when the table is
    // full.
    for (auto& d : Drivers)
        if (d != nullptr && std::strcmp(d->Name, driver->Name) == 0) {
            d = driver;
            return true;
        }
    for (auto& d : Drivers)
        if (d == nullptr) {
            d = driver;
            return true;
        }
    return false;
}

void os2emu::RemoveDriver(const os2emu::DeviceDriver* driver) {
    std::lock_guard<std::mutex> lock(HandleLock);
    for (auto& d : Drivers)
        if (d == driver) d = nullptr;
    for (auto& h : Handles)
        if (h.Driver == driver) h.Driver = nullptr;
}

static const os2emu::DeviceDriver* DriverOf(HFILE handle) {
    std::lock_guard<std::mutex> lock(HandleLock);
    if (handle < FirstHandle || handle >= FirstHandle + MaxHandles) return nullptr;
    return Handles[handle - FirstHandle].Driver;
}

static bool NameIs(const char* name, const char* driverName) {
    // Device names are not case-sensitive; a "\DEV\" prefix names the same device.
    if (strncasecmp(name, "\\DEV\\", 5) == 0) name += 5;
    return strcasecmp(name, driverName) == 0;
}

APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG, ULONG, ULONG openFlags, ULONG, PVOID) {
    if (name == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
    const os2emu::DeviceDriver* driver = nullptr;
    HFILE h = 0;
    {
        std::lock_guard<std::mutex> lock(HandleLock);
        for (auto* d : Drivers)
            if (d != nullptr && NameIs(name, d->Name)) driver = d;
        if (driver == nullptr) return (openFlags & OPEN_ACTION_OPEN_IF_EXISTS) ? ERROR_FILE_NOT_FOUND : ERROR_OPEN_FAILED;
        for (uint32_t i = 0; i < MaxHandles; ++i)
            if (Handles[i].Driver == nullptr) {
                // The slot is taken before the driver's Open runs, so that no other thread gets
                // the same handle once the lock is released.
                Handles[i].Driver = driver;
                h = FirstHandle + i;
                break;
            }
        if (h == 0) return ERROR_TOO_MANY_OPEN_FILES;
    }
    const APIRET rc = driver->Open != nullptr ? driver->Open(h) : NO_ERROR;
    // A driver that refuses the open costs no slot, and the caller's handle variable stays
    // untouched.
    if (rc != NO_ERROR) {
        std::lock_guard<std::mutex> lock(HandleLock);
        Handles[h - FirstHandle].Driver = nullptr;
        return rc;
    }
    *handle = h;
    if (action != nullptr) *action = 1;  // FILE_EXISTED
    return NO_ERROR;
}

APIRET DosClose(HFILE handle) {
    const os2emu::DeviceDriver* driver = DriverOf(handle);
    if (driver == nullptr) return ERROR_INVALID_HANDLE;
    // The slot is freed only after the driver's Close returns; until then DosOpen cannot give the
    // same number to a new client.
    if (driver->Close != nullptr) driver->Close(handle);
    std::lock_guard<std::mutex> lock(HandleLock);
    Handles[handle - FirstHandle].Driver = nullptr;
    return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, PVOID parameters, ULONG parametersMax,
                   ULONG* parametersLength, PVOID data, ULONG dataMax, ULONG* dataLength) {
    const os2emu::DeviceDriver* driver = DriverOf(handle);
    if (driver == nullptr) return ERROR_INVALID_HANDLE;
    if (driver->IOCtl == nullptr) return ERROR_INVALID_FUNCTION;
    // A packet the caller claims but does not pass counts as absent.
    if (parameters == nullptr) parametersMax = 0;
    if (data == nullptr) dataMax = 0;
    return driver->IOCtl(handle, category, function, parameters, parametersMax, parametersLength, data, dataMax,
                         dataLength);
}

APIRET DosWrite(HFILE handle, const void* buffer, ULONG count, ULONG* written) {
    // Cleared before any check, so a failed write reports zero bytes unless the driver itself
    // stores something else.
    if (written != nullptr) *written = 0;
    const os2emu::DeviceDriver* driver = DriverOf(handle);
    if (driver == nullptr) return ERROR_INVALID_HANDLE;
    if (driver->Write == nullptr) return ERROR_ACCESS_DENIED;
    if (buffer == nullptr && count > 0) return ERROR_INVALID_PARAMETER;
    return driver->Write(handle, buffer, count, written);
}

APIRET DosError(ULONG flags) {
    std::lock_guard<std::mutex> lock(HandleLock);
    HardErrors = (flags & 1) != 0;
    return NO_ERROR;
}

bool os2emu::HardErrorsEnabled() {
    std::lock_guard<std::mutex> lock(HandleLock);
    return HardErrors;
}

uint32_t os2emu::OpenHandles() {
    std::lock_guard<std::mutex> lock(HandleLock);
    uint32_t n = 0;
    for (const auto& h : Handles) n += h.Driver != nullptr;
    return n;
}
