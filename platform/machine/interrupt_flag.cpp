// The interrupt flag of the emulated machine: a lock that the machine's event thread holds while
// it runs an interrupt handler, so a handler never runs while the program has interrupts off.
#include <mutex>

#include "core/platform.h"
#include "platform/machine/interrupt_flag.h"

static std::recursive_mutex InterruptLock;

void ZSS_DisableInterrupts() { InterruptLock.lock(); }
void ZSS_EnableInterrupts() { InterruptLock.unlock(); }

std::recursive_mutex& ZSS_MachineInterruptLock() { return InterruptLock; }
