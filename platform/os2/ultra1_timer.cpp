// Timer 2 of the card on the machine clock. In fast time each tick is an event that waits
// (boundedly) until the thread that waits for the timer has run its tick and is back waiting: the
// clock would otherwise race ahead of the player thread, and the card would play ticks that never
// happened. In real time the ticks keep to the wall clock whatever the waiter does, as the card's
// timer does: they are counted from machine time, and the waiting thread sleeps to the next one
// itself, so that a tick costs one wake-up of that thread and none of the event thread.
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

// Real time, lock held: counts the ticks due by now. A tick the waiter is late for merges with
// the next.
static void CountTicksDue() {
    if (!Ultra.TimerRunning || machine::FastTime()) return;
    const uint64_t now = machine::TimeNs();
    if (now < Ultra.NextTickNs) return;
    const uint64_t due = (now - Ultra.NextTickNs) / PeriodNs() + 1;
    Ultra.Ticks += due;
    Ultra.NextTickNs += due * PeriodNs();
}

static void TimerEvent(void* context) {
    std::unique_lock<std::mutex> lock(Ultra.Lock);
    if (!Ultra.TimerRunning || reinterpret_cast<uintptr_t>(context) != Generation) return;
    ++Ultra.Ticks;
    Ultra.NextTickNs += PeriodNs();
    Ultra.TimerEvent = machine::ScheduleAt(Ultra.NextTickNs, TimerEvent, context);
    Ultra.TickArrived.notify_all();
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
    if (machine::FastTime())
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
    if (!machine::FastTime()) {
        // A stop is seen at the next tick at the latest.
        for (;;) {
            CountTicksDue();
            if (!Ultra.TimerRunning || !Ultra.Installed || Ultra.Ticks > Ultra.WaiterSeen) break;
            const uint64_t next = Ultra.NextTickNs;
            lock.unlock();
            machine::WaitUntil(next);
            lock.lock();
        }
        Ultra.WaiterSeen = Ultra.Ticks;
        return Ultra.TimerRunning;
    }
    WaiterActive = true;
    Ultra.Waiting = true;
    Ultra.TickTaken.notify_all();
    Ultra.TickArrived.wait(lock, [] { return !Ultra.TimerRunning || !Ultra.Installed || Ultra.Ticks > Ultra.WaiterSeen; });
    Ultra.WaiterSeen = Ultra.Ticks;
    Ultra.Waiting = false;
    return Ultra.TimerRunning;
}

void CountTicks() { CountTicksDue(); }

}  // namespace ultra1

}  // namespace os2emu
