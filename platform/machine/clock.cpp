// The machine clock and its event thread. Pending events live in a small unsorted table: the
// machine has only a handful of sources (PIT, DSP, GF1 timer, DART, keys), so a scan is cheaper
// than a heap and never allocates.
#include "platform/machine/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
using SteadyClock = std::chrono::steady_clock;

struct Event {
    uint64_t At;
    uint32_t Id;
    ZSS_MachineEventRoutine Routine;
    void* Context;
    bool Input;  // outside input: never the reason for a jump of fast time
};

constexpr uint32_t MaxEvents = 64;
constexpr uint64_t Forever = ~uint64_t{0};

struct ClockState {
    std::mutex Lock;
    std::condition_variable Wake;      // the event thread
    std::condition_variable Progress;  // threads in ZSS_MachineWaitUntil
    Event Events[MaxEvents];
    uint32_t EventCount = 0;
    uint32_t NextId = 1;
    ZSS_ClockMode Mode = ZSS_ClockMode::Real;
    bool ModeChosen = false;
    bool Started = false;
    bool Stopping = false;
    bool Busy = false;  // an event routine is running
    uint64_t BusyAt = 0;  // the time it was due
    uint32_t Waiters = 0;
    uint64_t FastNow = 0;
    uint64_t Horizon = 0;
    bool Idle = false;  // fast time with nothing to run: time follows the wall clock
    uint64_t IdleSinceWall = 0;
    SteadyClock::time_point RealStart = SteadyClock::now();
    std::thread* Thread = nullptr;
    std::thread::id ThreadId;
};
}  // namespace

static ClockState Clock;

static ZSS_ClockMode ModeFromEnvironment() {
    const char* value = std::getenv("ZSS_CLOCK");
    if (value != nullptr && std::strcmp(value, "fast") == 0) return ZSS_ClockMode::Fast;
    return ZSS_ClockMode::Real;
}

static ZSS_ClockMode CurrentMode() {
    if (!Clock.ModeChosen) {
        Clock.Mode = ModeFromEnvironment();
        Clock.ModeChosen = true;
    }
    return Clock.Mode;
}

static uint64_t WallNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - Clock.RealStart)
            .count());
}

static uint64_t NowLocked() {
    ZSS_ClockMode mode = CurrentMode();
    if (mode == ZSS_ClockMode::Real) return WallNs();
    if (mode == ZSS_ClockMode::Fast && Clock.Idle) return Clock.FastNow + (WallNs() - Clock.IdleSinceWall);
    return Clock.FastNow;
}

static int EarliestEvent() {
    int best = -1;
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (best < 0 || Clock.Events[i].At < Clock.Events[best].At ||
            (Clock.Events[i].At == Clock.Events[best].At && Clock.Events[i].Id < Clock.Events[best].Id))
            best = static_cast<int>(i);
    return best;
}

static bool DeviceEventPending() {
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (!Clock.Events[i].Input) return true;
    return false;
}

static bool EventDueBy(uint64_t atNs) {
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].At <= atNs) return true;
    return false;
}

static void RemoveEvent(uint32_t index) {
    Clock.Events[index] = Clock.Events[--Clock.EventCount];
}

// Fast time with nothing it may jump to: from here time follows the wall clock.
static void BeginIdle() {
    if (Clock.Idle) return;
    Clock.Idle = true;
    Clock.IdleSinceWall = WallNs();
}

// Leaves the idle stretch of fast time, fixing the time it reached.
static void EndIdle() {
    if (!Clock.Idle) return;
    Clock.FastNow = NowLocked();
    Clock.Idle = false;
}

static void EventThread() {
    std::unique_lock<std::mutex> lock(Clock.Lock);
    while (!Clock.Stopping) {
        int next = EarliestEvent();
        ZSS_ClockMode mode = CurrentMode();
        if (mode == ZSS_ClockMode::Real) {
            if (next < 0) {
                Clock.Wake.wait(lock);
                continue;
            }
            uint64_t at = Clock.Events[next].At;
            if (at > WallNs()) {
                Clock.Wake.wait_until(lock, Clock.RealStart + std::chrono::nanoseconds(at));
                continue;
            }
        } else {
            uint64_t limit = mode == ZSS_ClockMode::Stepped ? Clock.Horizon : Forever;
            if (next < 0 || Clock.Events[next].At > limit) {
                if (mode == ZSS_ClockMode::Stepped) {
                    if (Clock.FastNow < Clock.Horizon) Clock.FastNow = Clock.Horizon;
                } else {
                    BeginIdle();
                }
                Clock.Progress.notify_all();
                Clock.Wake.wait(lock);
                continue;
            }
            if (mode == ZSS_ClockMode::Fast && Clock.Events[next].Input && !DeviceEventPending()) {
                // Only input waits: follow the wall clock up to it.
                BeginIdle();
                Clock.Progress.notify_all();
                uint64_t at = Clock.Events[next].At;
                if (NowLocked() < at) {
                    uint64_t wall = Clock.IdleSinceWall + (at - Clock.FastNow);
                    Clock.Wake.wait_until(lock, Clock.RealStart + std::chrono::nanoseconds(wall));
                    continue;
                }
            }
            EndIdle();
            if (Clock.Events[next].At > Clock.FastNow) Clock.FastNow = Clock.Events[next].At;
        }
        Event event = Clock.Events[next];
        RemoveEvent(static_cast<uint32_t>(next));
        Clock.Busy = true;
        Clock.BusyAt = event.At;
        lock.unlock();
        event.Routine(event.Context);
        lock.lock();
        Clock.Busy = false;
        if (Clock.Waiters > 0) Clock.Progress.notify_all();
    }
}

uint64_t ZSS_MachineTimeNs() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return NowLocked();
}

bool ZSS_MachineFastTime() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return CurrentMode() != ZSS_ClockMode::Real;
}

void ZSS_MachineSelectMode(ZSS_ClockMode mode) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (Clock.Started) return;
    Clock.Mode = mode;
    Clock.ModeChosen = true;
}

ZSS_ClockMode ZSS_MachineClockMode() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return CurrentMode();
}

static uint32_t Schedule(uint64_t atNs, ZSS_MachineEventRoutine routine, void* context, bool input) {
    if (routine == nullptr) return 0;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (Clock.EventCount == MaxEvents) return 0;
    uint32_t id = Clock.NextId++;
    if (Clock.NextId == 0) Clock.NextId = 1;
    Clock.Events[Clock.EventCount++] = Event{atNs, id, routine, context, input};
    if (std::this_thread::get_id() != Clock.ThreadId) Clock.Wake.notify_one();
    return id;
}

uint32_t ZSS_MachineScheduleAt(uint64_t atNs, ZSS_MachineEventRoutine routine, void* context) {
    return Schedule(atNs, routine, context, false);
}

uint32_t ZSS_MachineScheduleInputAt(uint64_t atNs, ZSS_MachineEventRoutine routine, void* context) {
    return Schedule(atNs, routine, context, true);
}

void ZSS_MachineCancel(uint32_t id) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].Id == id) {
            RemoveEvent(i);
            return;
        }
}

static void StopAtExit() { ZSS_MachineStop(); }

void ZSS_MachineStart() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (Clock.Started) return;
    static bool exitHook = false;
    if (!exitHook) {
        // A thread still running while the statics it uses are destroyed would crash at exit.
        std::atexit(StopAtExit);
        exitHook = true;
    }
    CurrentMode();
    Clock.RealStart = SteadyClock::now();
    Clock.FastNow = 0;
    Clock.Horizon = 0;
    Clock.Idle = false;
    Clock.Stopping = false;
    Clock.Started = true;
    Clock.Thread = new std::thread(EventThread);
    Clock.ThreadId = Clock.Thread->get_id();
}

void ZSS_MachineStop() {
    std::thread* thread;
    {
        std::lock_guard<std::mutex> lock(Clock.Lock);
        if (!Clock.Started || std::this_thread::get_id() == Clock.ThreadId) return;
        Clock.Stopping = true;
        thread = Clock.Thread;
        Clock.Wake.notify_all();
    }
    thread->join();
    delete thread;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    // Machine time stands where it was until the next start.
    Clock.FastNow = NowLocked();
    Clock.Idle = false;
    Clock.EventCount = 0;
    Clock.Thread = nullptr;
    Clock.ThreadId = std::thread::id();
    Clock.Started = false;
    Clock.Stopping = false;
    Clock.Progress.notify_all();
}

bool ZSS_MachineRunning() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return Clock.Started;
}

bool ZSS_MachineOnEventThread() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return Clock.Started && std::this_thread::get_id() == Clock.ThreadId;
}

void ZSS_MachineWaitUntil(uint64_t atNs) {
    std::unique_lock<std::mutex> lock(Clock.Lock);
    ZSS_ClockMode mode = CurrentMode();
    if (!Clock.Started) {
        if (mode == ZSS_ClockMode::Real) {
            uint64_t now = WallNs();
            lock.unlock();
            if (atNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(atNs - now));
        } else if (Clock.FastNow < atNs) {
            Clock.FastNow = atNs;
        }
        return;
    }
    if (std::this_thread::get_id() == Clock.ThreadId) return;
    if (mode == ZSS_ClockMode::Stepped && Clock.Horizon < atNs) {
        Clock.Horizon = atNs;
        Clock.Wake.notify_one();
    }
    ++Clock.Waiters;
    while (Clock.Started && !Clock.Stopping) {
        bool due = EventDueBy(atNs);
        if (NowLocked() >= atNs && !(Clock.Busy && Clock.BusyAt <= atNs) && !due) break;
        if (mode == ZSS_ClockMode::Fast && Clock.Idle && !due) {
            // Nothing can happen before the target: jump there. An event thread following the
            // wall clock up to some input reckons from the new start.
            Clock.FastNow = NowLocked() > atNs ? NowLocked() : atNs;
            Clock.IdleSinceWall = WallNs();
            Clock.Wake.notify_one();
            continue;
        }
        if (mode == ZSS_ClockMode::Real)
            Clock.Progress.wait_until(lock, Clock.RealStart + std::chrono::nanoseconds(atNs));
        else
            Clock.Progress.wait(lock);
    }
    --Clock.Waiters;
}

uint64_t ZSS_MachineClockUnitsToNs(uint64_t units) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(units) * 1000000000u / 1193180u);
}
