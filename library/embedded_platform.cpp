// What the library needs from a platform when it runs inside another program: no console (a
// game's standard output is its own), no interrupts to hold off (the caller's thread runs the
// periodic routine), no segments, and no build's device list (the render device is set up by
// hand).
#include "core/platform.h"
#include "core/system.h"

void ZSS_Write(std::string_view) {}
void ZSS_WriteLine(std::string_view) {}
void ZSS_WriteChar(uint8_t) {}
void ZSS_WriteNumber(int64_t) {}
void ZSS_Flush() {}

void ZSS_DisableInterrupts() {}
void ZSS_EnableInterrupts() {}

uint8_t* ZSS_SelectorAddress(uint16_t, uint32_t, uint32_t) { return nullptr; }

const ZSS_DriverEntry* ZSS_CompiledDrivers = nullptr;
uint32_t ZSS_CompiledDriverCount = 0;
const char* ZSS_PlatformName = "Library";
