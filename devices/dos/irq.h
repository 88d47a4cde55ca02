// Interrupt lines at the two 8259 controllers, and the interrupt vector of each line.
#pragma once
#include <cstdint>

// IRQ 0-7 → vectors 08h-0Fh, IRQ 8-15 → 70h-77h.
extern const uint8_t ZSS_IrqVectors[16];

// Unmasking a line of the second controller also unmasks the cascade line (IRQ 2) of the first.
void ZSS_EnableIrq(uint8_t irq);
void ZSS_DisableIrq(uint8_t irq);
// Ends the interrupt of a line at its controller, and for IRQ 8-15 at the second as well.
void ZSS_EndOfInterrupt(uint8_t irq);
