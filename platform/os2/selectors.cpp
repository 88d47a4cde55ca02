// OS/2 is a flat 32-bit system: there are no segments to write through.
#include "core/platform.h"

uint8_t* ZSS_SelectorAddress(uint16_t, uint32_t, uint32_t) { return nullptr; }
