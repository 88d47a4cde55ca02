/*
 * Backs the emulated first megabyte with one static array, zero at start.
 */
#include "platform/machine/memory.h"

namespace machine {

static uint8_t Memory[CONVENTIONAL_SIZE];

uint8_t* PhysicalMemory() { return Memory; }

}  // namespace machine
