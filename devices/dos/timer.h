// The PC timer service: IRQ 0 at the fastest rate any client asks for, up to eight client
// routines each at its own period, and the BIOS time of day kept running meanwhile.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "platform/dos/vectors.h"
#include "player/player.h"

constexpr uint32_t ZSS_TIMER_SLOTS = 8;

struct ZSS_TimerSlot {
    uint32_t Period;   // clock units between two calls
    uint32_t Elapsed;  // clock units gathered since the last call
    ZSS_PeriodicRoutine Routine;
    bool Active;
};

// Slot n (1..8) is ZSS_TimerSlots[n - 1].
extern ZSS_TimerSlot ZSS_TimerSlots[ZSS_TIMER_SLOTS];
extern uint32_t ZSS_TimerDivisor;
extern uint32_t ZSS_BiosClockRemainder;
extern bool ZSS_TimerHooked;
extern ZSS_ProtectedVector ZSS_TimerSavedVector;

bool ZSS_InstallTimer(ZSS_PeriodicRoutine routine, uint32_t period);
bool ZSS_RemoveTimer(ZSS_PeriodicRoutine routine);

// Internal
void ZSS_TimerInterrupt();
void ZSS_SetTimerDivisor(uint32_t divisor);
uint32_t ZSS_FastestTimerPeriod();
