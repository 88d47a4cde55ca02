/*
 * Puts the vector table and mainboard chips in their power-on state and removes any
 * interrupts-enabled test hook.
 */
#include "platform/machine/machine.h"

#include "platform/machine/interrupt_flag.h"
#include "platform/machine/pic.h"
#include "platform/machine/pit.h"
#include "platform/machine/vectors.h"

namespace machine {

void Reset() {
    ResetVectors();
    PicReset();
    PitReset();
    SetInterruptsEnabledHook(nullptr);
}

}  // namespace machine
