// System initialisation, banner, and what each platform build compiles in.
#pragma once
#include <cstdint>
#include "core/text.h"

using ZSS_RegisterFunction = void (*)();
struct ZSS_Device;

// Supplied by each platform build: its driver registrations in priority order, each returning
// the driver's record, and its platform name.
struct ZSS_DriverEntry {
    void (*Register)();
    ZSS_Device* Record;
};
extern const ZSS_DriverEntry* ZSS_CompiledDrivers;
extern uint32_t ZSS_CompiledDriverCount;
extern const char* ZSS_PlatformName;

extern const char* const ZSS_LibraryVersion;  // "0.2.1"
extern const char* const ZSS_BuildDate;       // "YYYY/MM/DD"
extern const char* const ZSS_BuildTime;       // "HH:MM:SS"
extern const char* const ZSS_BuilderName;     // may be empty
extern ZSS_Text ZSS_CompiledBy;

bool ZSS_InitSystem();
bool ZSS_RegisterDevices();
