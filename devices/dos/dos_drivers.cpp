// The DOS build's drivers, in the order that decides automatic selection: Gravis Ultrasound,
// Sound Blaster, no-sound.
#include "core/system.h"

const ZSS_DriverEntry* ZSS_CompiledDrivers = nullptr;
uint32_t ZSS_CompiledDriverCount = 0;
const char* ZSS_PlatformName = "DOS-GO32V2";
