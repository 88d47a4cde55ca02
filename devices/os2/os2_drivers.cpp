// The OS/2 build's drivers, in the order that decides automatic selection: GF1/Interwave,
// direct audio. There is no no-sound device here.
#include "core/system.h"

const ZSS_DriverEntry* ZSS_CompiledDrivers = nullptr;
uint32_t ZSS_CompiledDriverCount = 0;
const char* ZSS_PlatformName = "OS/2-EMX";
