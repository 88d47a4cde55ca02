// The services of core/platform.h for the tests of the library's own layers, which need no
// emulated machine: each test runs the periodic routine itself on its own thread (TestDevice::Tick),
// so there are no interrupts to hold off, and the outputs are host memory, so there are no
// segments. Line output is the console's (zss_lines), so that the tests capture it; the driver
// list is the test support's (test_drivers.cpp).
#include "core/platform.h"

void ZSS_DisableInterrupts() {}
void ZSS_EnableInterrupts() {}

uint8_t* ZSS_SelectorAddress(uint16_t, uint32_t, uint32_t) { return nullptr; }
