#include "platform/machine/memory.h"

static uint8_t Memory[ZSS_CONVENTIONAL_SIZE];

uint8_t* ZSS_PhysicalMemory() { return Memory; }
