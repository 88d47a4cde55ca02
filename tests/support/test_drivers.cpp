// The driver list of the test programs: empty until a test installs its test devices.
#include "core/system.h"

const ZSS_DriverEntry* ZSS_CompiledDrivers = nullptr;
uint32_t ZSS_CompiledDriverCount = 0;
const char* ZSS_PlatformName = "TEST";
