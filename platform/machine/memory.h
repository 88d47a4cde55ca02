// The emulated PC's conventional memory: the first megabyte, linear address = physical address.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint32_t CONVENTIONAL_SIZE = 0x100000;

uint8_t* PhysicalMemory();  // CONVENTIONAL_SIZE bytes

}  // namespace machine
