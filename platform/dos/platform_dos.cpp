// Start-up of the DOS build's platform: the emulated PC is powered on, the DPMI host and the BIOS
// take their start state, and the machine's event thread begins to run.
#include "core/platform.h"
#include "platform/dos/bios.h"
#include "platform/dos/dpmi.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"

void ZSS_PlatformStartup() {
    ZSS_MachineStop();
    ZSS_MachineReset();
    ZSS_DpmiReset();
    ZSS_BiosReset();
    ZSS_MachineStart();
}

void ZSS_PlatformShutdown() {
    ZSS_MachineStop();
    ZSS_MachineReset();
}

void ZSS_KeyWaitPause() {}
