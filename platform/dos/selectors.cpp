/*
 * Defines the fixed selectors and turns a selector and offset into a host pointer. Only the
 * conventional selector and DOS blocks in use translate; the code and data selectors give null.
 */
#include "platform/dos/selectors.h"

#include "core/platform.h"
#include "platform/dos/dos_memory.h"
#include "platform/machine/memory.h"

static constexpr uint16_t HostCodeSelector = 0x0008;
static constexpr uint16_t CodeSelector = 0x0010;
static constexpr uint16_t DataSelector = 0x0018;
static constexpr uint16_t ConventionalSelector = 0x0038;

uint16_t ZSS_ConventionalSelector() { return ConventionalSelector; }
uint16_t ZSS_CodeSelector() { return CodeSelector; }
uint16_t ZSS_DataSelector() { return DataSelector; }
uint16_t ZSS_HostCodeSelector() { return HostCodeSelector; }

uint8_t* ZSS_SelectorAddress(uint16_t selector, uint32_t offset, uint32_t size) {
    uint32_t base = 0;
    uint32_t limit = machine::CONVENTIONAL_SIZE;
    if (selector != ConventionalSelector && !ZSS_DosBlockBounds(selector, &base, &limit)) return nullptr;
    // Subtracting avoids wraparound: offset 0x10 plus size 0xFFFFFFF8 would add up to 8 and seem
    // to fit.
    if (offset > limit || size > limit - offset) return nullptr;
    return machine::PhysicalMemory() + base + offset;
}
