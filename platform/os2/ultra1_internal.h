// The kernel driver's state, shared by its requests and its timer.
#pragma once
#include <condition_variable>
#include <mutex>

#include "platform/os2/ultra1_driver.h"

namespace os2emu {

namespace ultra1 {

struct Driver {
    std::mutex Lock;
    std::condition_variable TickArrived;  // GF1_WAIT_TIMER
    std::condition_variable TickTaken;    // the timer waits for its waiter to come round again
    bool Installed;
    uint16_t Port;
    uint32_t MemoryKb;
    uint32_t DramSize;
    uint8_t CardType;
    uint16_t Version;

    HFILE Owner;  // the handle that claimed the card, 0 when none
    bool OutputEnabled;
    uint32_t Voices;
    uint32_t NextFree;
    bool UploadSet;
    uint32_t UploadAddress;

    bool TimerRunning;
    uint8_t TimerCount;
    uint32_t TimerEvent;
    uint64_t NextTickNs;
    uint64_t Ticks;
    bool Waiting;       // a thread is inside GF1_WAIT_TIMER
    uint64_t WaiterSeen;  // the tick it last returned for

    Ultra1State Counters;
};

extern Driver Ultra;

// Lock held.
void StartTimer(uint8_t count);
void StopTimer();
// Lock held through `lock`; blocks until the next tick (false when no timer runs).
bool WaitTimer(std::unique_lock<std::mutex>& lock);
// Real time, lock held: brings the tick count up to machine time.
void CountTicks();

}  // namespace ultra1

}  // namespace os2emu
