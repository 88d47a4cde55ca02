// What the library needs from a platform in zssrender, beside the console's line output: the
// render device runs the periodic routine on the program's own thread, so there are no
// interrupts to hold off; the mix goes to host addresses, so there are no segments; and there is
// no build's device list, no machine to start and no key wait.
#include "core/platform.h"

void ZSS_DisableInterrupts() {}
void ZSS_EnableInterrupts() {}

uint8_t* ZSS_SelectorAddress(uint16_t, uint32_t, uint32_t) { return nullptr; }

void ZSS_PlatformStartup() {}
void ZSS_PlatformShutdown() {}
void ZSS_PlatformRepeatNotices() {}
void ZSS_KeyWaitPause() {}
