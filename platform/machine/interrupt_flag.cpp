// The interrupt flag of the emulated machine: a lock that the machine's event thread holds while
// it runs an interrupt handler, so a handler never runs while the program has interrupts off.
#include <atomic>
#include <mutex>

#include "core/platform.h"
#include "platform/machine/interrupt_flag.h"

static std::recursive_mutex InterruptLock;
static thread_local uint32_t DisableDepth = 0;
static std::atomic<ZSS_InterruptsEnabledHook> EnabledHook{nullptr};

void ZSS_DisableInterrupts() {
    InterruptLock.lock();
    ++DisableDepth;
}

void ZSS_EnableInterrupts() {
    if (--DisableDepth == 0) {
        ZSS_InterruptsEnabledHook hook = EnabledHook.load(std::memory_order_acquire);
        if (hook != nullptr) hook();
    }
    InterruptLock.unlock();
}

std::recursive_mutex& ZSS_MachineInterruptLock() { return InterruptLock; }

void ZSS_MachineSetInterruptsEnabledHook(ZSS_InterruptsEnabledHook hook) {
    EnabledHook.store(hook, std::memory_order_release);
}
