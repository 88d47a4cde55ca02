// The GF1/Interwave card's kernel driver "ULTRA1$": the private requests of category 15 and the
// sample upload by DosWrite, over the emulated GF1 card that the machine has plugged in.
#pragma once
#include <cstdint>

#include "platform/os2/doscalls.h"

constexpr ULONG GF1_CATEGORY = 15;

constexpr ULONG GF1_GET_CARD_TYPE = 0x4E;
constexpr ULONG GF1_SET_VOICES = 0x50;
constexpr ULONG GF1_ENABLE_OUTPUT = 0x51;
constexpr ULONG GF1_DISABLE_OUTPUT = 0x52;
constexpr ULONG GF1_ALLOC_MEMORY = 0x55;
constexpr ULONG GF1_START_TIMER = 0x58;
constexpr ULONG GF1_STOP_TIMER = 0x59;
constexpr ULONG GF1_WAIT_TIMER = 0x5B;
constexpr ULONG GF1_START_VOICE = 0x5C;
constexpr ULONG GF1_STOP_VOICE = 0x5D;
constexpr ULONG GF1_SET_BALANCE = 0x5E;
constexpr ULONG GF1_SET_FREQUENCY = 0x5F;
constexpr ULONG GF1_SET_VOLUME = 0x60;
constexpr ULONG GF1_SET_UPLOAD = 0x61;
constexpr ULONG GF1_CLAIM = 0x6A;
constexpr ULONG GF1_RELEASE = 0x6B;
constexpr ULONG GF1_GET_MEMORY = 0x6D;
constexpr ULONG GF1_GET_VERSION = 0x6E;
constexpr ULONG GF1_VOICE_STOPPED = 0x74;

// Timer 2 counts in steps of 320 microseconds.
constexpr uint64_t ZSS_ULTRA1_TIMER2_STEP_NS = 320'000;

// The port the driver finds its card at (the card is plugged in there by the platform).
constexpr uint16_t ZSS_ULTRA1_PORT = 0x240;
constexpr uint16_t ZSS_ULTRA1_DEFAULT_VERSION = 112;

// The card type the driver reports for a board revision byte.
uint8_t ZSS_Ultra1CardTypeFor(uint8_t boardRevision);

// Installs "ULTRA1$" for the card at `port`, reporting `memoryKb` of memory, card type and
// version as given (tests choose them). False when no card answers there.
bool ZSS_Ultra1Install(uint16_t port, uint32_t memoryKb, uint8_t cardType, uint16_t version);
// Stops its timer, wakes its waiters and removes it.
void ZSS_Ultra1Remove();

struct ZSS_Ultra1State {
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
ZSS_Ultra1State ZSS_Ultra1Snapshot();
