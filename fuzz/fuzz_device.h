// The player target's own mixed-mode device: no timer, the target calls the periodic routine,
// and the mixer converts each block into the device's buffer.
#pragma once
#include <cstdint>

#include "core/device.h"

extern ZSS_Device FuzzDevice;

constexpr uint32_t FUZZ_CALLS_PER_SECOND = 100;

// Fills the record for one of the output formats (0..3: 8 or 16 bits, mono or stereo).
void FuzzDeviceConfigure(uint8_t format);

// The routine StartOutput was given, or null while output is stopped.
ZSS_PeriodicRoutine FuzzDeviceRoutine();
