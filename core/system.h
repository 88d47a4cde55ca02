// System initialisation, banner, and what each platform build compiles in.
#pragma once
#include <cstdint>
#include "core/platform.h"
#include "core/text.h"

using ZSS_RegisterFunction = void (*)();
// The driver list and platform name that each build compiles in are declared with the other
// services a program supplies.

extern const char* const ZSS_LibraryVersion;  // "0.2.1"
extern const char* const ZSS_BuildDate;       // "YYYY/MM/DD"
extern const char* const ZSS_BuildTime;       // "HH:MM:SS"
extern const char* const ZSS_BuilderName;     // may be empty
extern ZSS_Text ZSS_CompiledBy;

bool ZSS_InitSystem();
bool ZSS_RegisterDevices();
