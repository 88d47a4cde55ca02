// Timer 2 of the card on the machine clock. In fast time each tick waits (boundedly) until the
// thread that waits for the timer has run its tick and is back waiting: the clock would otherwise
// race ahead of the player thread, and the card would play ticks that never happened.
#include <chrono>

#include "platform/machine/clock.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ultra1_internal.h"

namespace os2emu {

namespace ultra1 {

// Generous: only a host slowed down (a sanitizer build on a busy machine) comes near it.
static constexpr auto LockstepLimit = std::chrono::milliseconds(5000);
static uint64_t Generation = 0;
static bool WaiterActive = false;  // someone has waited since the timer started

static uint64_t PeriodNs() { return uint64_t{Ultra.TimerCount} * ULTRA1_TIMER2_STEP_NS; }

static void TimerEvent(void* context) {
    std::unique_lock<std::mutex> lock(Ultra.Lock);
    if (!Ultra.TimerRunning || reinterpret_cast<uintptr_t>(context) != Generation) return;
    ++Ultra.Ticks;
    Ultra.NextTickNs += PeriodNs();
    Ultra.TimerEvent = machine::ScheduleAt(Ultra.NextTickNs, TimerEvent, context);
    Ultra.TickArrived.notify_all();
    // In real time the clock keeps to the wall clock whatever the waiter does, as the card's
    // timer does: a tick the waiter is late for merges with the next, and waiting for it here
    // would only cost a wake-up of this thread per tick.
    if (!machine::FastTime()) return;
    const uint64_t tick = Ultra.Ticks;
    Ultra.TickTaken.wait_for(lock, LockstepLimit, [tick] {
        return !Ultra.TimerRunning || !WaiterActive || Ultra.Ticks != tick ||
               (Ultra.Waiting && Ultra.WaiterSeen == tick);
    });
}

void StartTimer(uint8_t count) {
    StopTimer();
    Ultra.TimerCount = count;
    Ultra.TimerRunning = true;
    // The thread that starts the timer is the one that waits for it: its first tick waits for
    // that thread's first wait too, so fast time cannot run on while the thread is still busy.
    WaiterActive = true;
    ++Generation;
    Ultra.NextTickNs = machine::TimeNs() + PeriodNs();
    Ultra.TimerEvent = machine::ScheduleAt(Ultra.NextTickNs, TimerEvent, reinterpret_cast<void*>(Generation));
}

void StopTimer() {
    if (!Ultra.TimerRunning) return;
    Ultra.TimerRunning = false;
    ++Generation;
    if (Ultra.TimerEvent != 0) machine::Cancel(Ultra.TimerEvent);
    Ultra.TimerEvent = 0;
    Ultra.TickArrived.notify_all();
    Ultra.TickTaken.notify_all();
}

bool WaitTimer(std::unique_lock<std::mutex>& lock) {
    if (!Ultra.TimerRunning) return false;
    lock.unlock();
    ThreadWaits();
    machine::ProgramWait wait;
    lock.lock();
    if (!Ultra.TimerRunning) return false;
    WaiterActive = true;
    Ultra.Waiting = true;
    Ultra.TickTaken.notify_all();
    Ultra.TickArrived.wait(lock, [] { return !Ultra.TimerRunning || !Ultra.Installed || Ultra.Ticks > Ultra.WaiterSeen; });
    Ultra.WaiterSeen = Ultra.Ticks;
    Ultra.Waiting = false;
    return Ultra.TimerRunning;
}

}  // namespace ultra1

}  // namespace os2emu
