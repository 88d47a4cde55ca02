// Protected-mode selectors of the DOS build.
#pragma once
#include <cstdint>

// Data selector with base 0 over the first megabyte.
uint16_t ZSS_ConventionalSelector();

// The program's flat code and data selectors (base 0: a host address is a linear address), and
// the DPMI host's own code selector, which the default interrupt vectors carry.
uint16_t ZSS_CodeSelector();
uint16_t ZSS_DataSelector();
uint16_t ZSS_HostCodeSelector();
