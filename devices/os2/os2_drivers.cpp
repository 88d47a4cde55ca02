// The OS/2 build's drivers, in the order that decides automatic selection: GF1/Interwave,
// direct audio. There is no no-sound device here.
#include <iterator>

#include "core/system.h"
#include "devices/os2/dart.h"
#include "devices/os2/interwave.h"

static const ZSS_DriverEntry Drivers[] = {
    {ZSS_RegisterGf1Device, &ZSS_Gf1Device},
    {ZSS_RegisterDartDevice, &ZSS_DartDevice},
};

const ZSS_DriverEntry* ZSS_CompiledDrivers = Drivers;
uint32_t ZSS_CompiledDriverCount = std::size(Drivers);
const char* ZSS_PlatformName = "OS/2-EMX";
