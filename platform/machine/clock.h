// The machine clock: machine time runs with the wall clock (real time) or jumps from event to
// event (fast time, ZSS_CLOCK=fast).
#pragma once
#include <cstdint>

// Nanoseconds of machine time since the machine started.
uint64_t ZSS_MachineTimeNs();
