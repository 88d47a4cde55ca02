// The emulated "ULTRA1$" driver: how the platform installs it over the GF1 card it has plugged
// in, and what tests can see of it. The OS/2 devices know only its requests (ultra1.h).
#pragma once
#include <cstdint>

#include "platform/os2/ultra1.h"

namespace os2emu {

// Timer 2 counts in steps of 320 microseconds.
constexpr uint64_t ULTRA1_TIMER2_STEP_NS = 320'000;

// The port the driver finds its card at (the card is plugged in there by the platform).
constexpr uint16_t ULTRA1_PORT = 0x240;
constexpr uint16_t ULTRA1_DEFAULT_VERSION = 112;

// The card type the driver reports for a board revision byte.
uint8_t Ultra1CardTypeFor(uint8_t boardRevision);

// Installs "ULTRA1$" for the card at `port`, reporting `memoryKb` of memory, card type and
// version as given (tests choose them). False when no card answers there.
bool Ultra1Install(uint16_t port, uint32_t memoryKb, uint8_t cardType, uint16_t version);
// Stops its timer, wakes its waiters and removes it.
void Ultra1Remove();

struct Ultra1State {
    bool Installed;
    bool Claimed;
    bool OutputEnabled;
    bool TimerRunning;
    uint8_t TimerCount;
    uint32_t MemoryUsed;   // card bytes handed out since the claim
    uint64_t Ticks;
    uint32_t Requests[128];  // how often each function was asked for
    uint32_t LargestWrite;   // bytes of the largest DosWrite
    uint32_t Writes;
};
Ultra1State Ultra1Snapshot();

}  // namespace os2emu
