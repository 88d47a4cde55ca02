// The DOS build's drivers, in the order that decides automatic selection: Gravis Ultrasound,
// Sound Blaster, no-sound.
#include "core/system.h"
#include "devices/dos/blaster.h"
#include "devices/dos/gus.h"
#include "devices/dos/nosound.h"

static const ZSS_DriverEntry DosDrivers[] = {
    {ZSS_RegisterGusDevice, &ZSS_GusDevice},
    {ZSS_RegisterBlasterDevice, &ZSS_BlasterDevice},
    {ZSS_RegisterNoSoundDevice, &ZSS_NoSoundDevice},
};

const ZSS_DriverEntry* ZSS_CompiledDrivers = DosDrivers;
uint32_t ZSS_CompiledDriverCount = sizeof(DosDrivers) / sizeof(DosDrivers[0]);
const char* ZSS_PlatformName = "DOS-GO32V2";
