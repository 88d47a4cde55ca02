#pragma once
#include <mutex>

namespace machine {

// Held by the event thread around every interrupt handler it runs.
std::recursive_mutex& InterruptLock();

// Tests: called as the program's outermost ZSS_EnableInterrupts lets interrupts back in, still
// under the flag, so it sees exactly what the first handler to run would find.
using InterruptsEnabledHook = void (*)();
void SetInterruptsEnabledHook(InterruptsEnabledHook hook);

}  // namespace machine
