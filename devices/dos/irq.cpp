#include "devices/dos/irq.h"

#include "platform/dos/ports.h"

const uint8_t ZSS_IrqVectors[16] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77};

static constexpr uint16_t MasterCommand = 0x20;
static constexpr uint16_t MasterMask = 0x21;
static constexpr uint16_t SlaveCommand = 0xA0;
static constexpr uint16_t SlaveMask = 0xA1;
static constexpr uint8_t CascadeLine = 2;
static constexpr uint8_t EndOfInterrupt = 0x20;  // non-specific

// Reads the mask back first so that other lines keep their state: clearing bit 5 turns 0xB8 into
// 0x98.
static void ClearMaskBit(uint16_t port, uint8_t bit) {
    ZSS_PortOut8(port, static_cast<uint8_t>(ZSS_PortIn8(port) & ~(1u << bit)));
}

static void SetMaskBit(uint16_t port, uint8_t bit) {
    ZSS_PortOut8(port, static_cast<uint8_t>(ZSS_PortIn8(port) | (1u << bit)));
}

void ZSS_EnableIrq(uint8_t irq) {
    if (irq > 15) return;
    if (irq < 8) {
        ClearMaskBit(MasterMask, irq);
        return;
    }
    // IRQ 10 clears bit 2 here, then the cascade bit, without which it would not reach the
    // processor.
    ClearMaskBit(SlaveMask, static_cast<uint8_t>(irq - 8));
    ClearMaskBit(MasterMask, CascadeLine);
}

// The cascade line stays open: other lines of the second controller may still need it.
void ZSS_DisableIrq(uint8_t irq) {
    if (irq > 15) return;
    if (irq < 8)
        SetMaskBit(MasterMask, irq);
    else
        SetMaskBit(SlaveMask, static_cast<uint8_t>(irq - 8));
}

void ZSS_EndOfInterrupt(uint8_t irq) {
    ZSS_PortOut8(MasterCommand, EndOfInterrupt);
    if (irq > 7) ZSS_PortOut8(SlaveCommand, EndOfInterrupt);
}
