#include "platform/machine/clock.h"

#include <chrono>

static const auto MachineStart = std::chrono::steady_clock::now();

uint64_t ZSS_MachineTimeNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now() - MachineStart)
                                     .count());
}
