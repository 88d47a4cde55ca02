#include "platform/machine/machine.h"

#include "platform/machine/interrupt_flag.h"
#include "platform/machine/pic.h"
#include "platform/machine/pit.h"
#include "platform/machine/vectors.h"

void ZSS_MachineReset() {
    ZSS_MachineResetVectors();
    ZSS_PicReset();
    ZSS_PitReset();
    ZSS_MachineSetInterruptsEnabledHook(nullptr);
}
