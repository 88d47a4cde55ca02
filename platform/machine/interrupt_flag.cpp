// The interrupt flag of the emulated machine: a lock that the machine's event thread holds while
// it runs an interrupt handler, so a handler never runs while the program has interrupts off.
#include <atomic>
#include <mutex>

#include "core/platform.h"
#include "platform/machine/interrupt_flag.h"

static std::recursive_mutex FlagLock;
static thread_local uint32_t DisableDepth = 0;
static std::atomic<machine::InterruptsEnabledHook> EnabledHook{nullptr};

void ZSS_DisableInterrupts() {
    FlagLock.lock();
    ++DisableDepth;
}

void ZSS_EnableInterrupts() {
    if (--DisableDepth == 0) {
        machine::InterruptsEnabledHook hook = EnabledHook.load(std::memory_order_acquire);
        if (hook != nullptr) hook();
    }
    FlagLock.unlock();
}

namespace machine {

std::recursive_mutex& InterruptLock() { return FlagLock; }

void SetInterruptsEnabledHook(InterruptsEnabledHook hook) {
    EnabledHook.store(hook, std::memory_order_release);
}

}  // namespace machine
