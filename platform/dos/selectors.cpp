#include "platform/dos/selectors.h"

#include "core/platform.h"
#include "platform/machine/memory.h"

static constexpr uint16_t ConventionalSelector = 0x0038;

uint16_t ZSS_ConventionalSelector() { return ConventionalSelector; }

uint8_t* ZSS_SelectorAddress(uint16_t selector, uint32_t offset, uint32_t size) {
    if (selector != ConventionalSelector) return nullptr;
    if (offset > ZSS_CONVENTIONAL_SIZE || size > ZSS_CONVENTIONAL_SIZE - offset) return nullptr;
    return ZSS_PhysicalMemory() + offset;
}
