// Channel 0 of the 8253/8254 interval timer (data port 40h, mode/command port 43h), wired to IRQ 0.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint32_t PIT_CLOCK_RATE = 1193180;

// Not counting until a program loads a count (the BIOS's power-on programming is not emulated,
// so an idle machine in fast time has nothing to race through). Claims ports 40h and 43h.
void PitReset();

struct PitState {
    bool Counting;
    uint32_t Divisor;  // 1..65536
    uint8_t Mode;
    uint64_t Interrupts;       // raised since reset
    uint64_t NextInterruptNs;  // machine time of the next one, when counting
};
PitState PitSnapshot();

}  // namespace machine
