// Protected-mode selectors of the DOS build.
#pragma once
#include <cstdint>

// Data selector with base 0 over the first megabyte.
uint16_t ZSS_ConventionalSelector();
