// The two 8259 interrupt controllers (master at 20h/21h, slave at A0h/A1h on the master's IRQ 2).
#pragma once
#include <cstdint>

namespace machine {

// Power-on state: vectors 08h and 70h, only the timer, keyboard and cascade lines unmasked,
// nothing requested or in service. Claims the controllers' ports on the port bus.
void PicReset();

// A chip's interrupt line rises (edge-triggered, IRQ 0..15; IRQ 2 arrives as IRQ 9 as on an AT).
// The handler runs on the event thread when the line is unmasked, no line of the same or higher
// priority is in service, and the program has interrupts enabled.
void PicRaise(uint8_t irq);

struct PicState {
    uint8_t Request[2];
    uint8_t InService[2];
    uint8_t Mask[2];
    uint8_t VectorBase[2];
};
PicState PicSnapshot();

}  // namespace machine
