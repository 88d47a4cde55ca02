#pragma once
#include <mutex>

// Held by the event thread around every interrupt handler it runs.
std::recursive_mutex& ZSS_MachineInterruptLock();

// Tests: called as the program's outermost ZSS_EnableInterrupts lets interrupts back in, still
// under the flag, so it sees exactly what the first handler to run would find.
using ZSS_InterruptsEnabledHook = void (*)();
void ZSS_MachineSetInterruptsEnabledHook(ZSS_InterruptsEnabledHook hook);
