#pragma once
#include <mutex>

// Held by the event thread around every interrupt handler it runs.
std::recursive_mutex& ZSS_MachineInterruptLock();
