// The emulated PC's conventional memory: the first megabyte, linear address = physical address.
#pragma once
#include <cstdint>

constexpr uint32_t ZSS_CONVENTIONAL_SIZE = 0x100000;

uint8_t* ZSS_PhysicalMemory();  // ZSS_CONVENTIONAL_SIZE bytes
