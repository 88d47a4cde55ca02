// The machine clock and its event thread. Pending events live in a small unsorted table: the
// machine has only a handful of sources (PIT, DSP, GF1 timer, DART, keys), so a scan is cheaper
// than a heap and never allocates.
#include "platform/machine/clock.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host/printable.h"

namespace machine {

namespace {
using SteadyClock = std::chrono::steady_clock;

struct Event {
    uint64_t At;
    uint32_t Id;
    EventRoutine Routine;
    void* Context;
    bool Background;  // the program cannot see it: an idle program does not wake for it
    bool Ahead;       // a timer interrupt that may run early at its own time (ScheduleTimerAt)
};

constexpr uint32_t MaxEvents = 64;
constexpr uint64_t Forever = ~uint64_t{0};
// How long one busy stretch of the program, or one unseen key, may hold fast time. Generous:
// only a program that never waits, or a host slowed down by a sanitizer, comes near it.
constexpr uint64_t HoldLimitNs = 20'000'000'000;
constexpr uint32_t MaxProgramThreads = 8;
// Real time: the targets of this many threads in WaitUntil are known, so that an event wakes
// only those it concerns; beyond them every event wakes every waiter.
constexpr uint32_t MaxKnownWaiters = 16;
// Real time: a gap this long between two looks at the wall clock means that the process did not
// run meanwhile (stopped by Ctrl-Z, SIGSTOP or a debugger, or left unscheduled by its host): the
// gap is taken out of machine time, so the machine resumes where it stood. The watch thread
// looks every WatchPeriod, so no gap of a running process comes near it.
constexpr uint64_t StopGapNs = 500'000'000;
constexpr auto WatchPeriod = std::chrono::milliseconds(100);
// Real time: a background event due this soon runs at once when the event thread is awake for
// another event, so that it rarely needs a wake-up of its own.
constexpr uint64_t BackgroundLeadNs = 5'000'000;
// Real time: a background event waits this long past its time for the event thread to wake for
// another event, rather than wake it for itself.
constexpr uint64_t BackgroundLateNs = 10'000'000;
// Real time: a timer interrupt due this soon runs at once, at its own machine time, when the
// event thread is awake for another event (ScheduleTimerAt): the Gravis cards' 140 Hz timer then
// wakes the thread for every other interrupt only.
constexpr uint64_t TimerLeadNs = 10'000'000;
// Real time: an idle poll gives up the rest of the program's time slice, as a DOS box's yield
// does: the thread runs again at the first event it can see that falls due at least this long
// after its last idle poll returned. Every interrupt still runs on time on the event thread; a
// polling loop turns at most about 60 times a second, however fast the interrupts come, instead
// of once per interrupt (140 times a second on the Gravis cards).
constexpr uint64_t IdleSliceNs = 16'666'667;

// An attached thread; one sleeping in WaitUntil stops time where it wakes.
struct ProgramSlot {
    bool Used;
    bool Waiting;
    bool Woken;  // what it waits for has happened: it counts as busy until it resumes
    bool Sleeping;
    uint64_t WakeAt;
};

struct WaitTarget {
    bool Used;
    uint64_t At;
    // Real time, an idle poll: it ends once an event the program can see, due at or after
    // SliceEnd, has run at ResumeAt or later (Seen). Forever for other waits.
    uint64_t SliceEnd;
    uint64_t ResumeAt;
    bool Seen;
    bool Untimed;  // real time: waits for the event thread to wake it
};

struct ClockState {
    std::mutex Lock;
    std::condition_variable Wake;      // the event thread
    std::condition_variable Progress;  // threads in WaitUntil beyond the table of targets
    // Each known waiter's own, so that real time wakes only the waiters an event concerns.
    std::condition_variable TargetWake[MaxKnownWaiters];
    Event Events[MaxEvents];
    uint32_t EventCount = 0;
    uint32_t NextId = 1;
    ClockMode Mode = ClockMode::Real;
    bool ModeChosen = false;
    bool Started = false;
    bool Stopping = false;
    bool Busy = false;  // an event routine is running
    uint64_t BusyAt = 0;  // the time it was due
    bool BusyWaited = false;  // and whether waits wait for it (WaitedFor)
    uint32_t Waiters = 0;
    WaitTarget Targets[MaxKnownWaiters] = {};
    uint32_t UnknownWaiters = 0;  // waiters beyond the table
    uint64_t FastNow = 0;
    uint64_t Horizon = 0;
    bool Idle = false;  // fast time with nothing to run: time follows the wall clock
    uint64_t IdleSinceWall = 0;
    uint32_t ProgramThreads = 0;  // attached
    ProgramSlot Programs[MaxProgramThreads];
    uint32_t BusyThreads = 0;     // attached and not waiting
    uint32_t WokenThreads = 0;
    bool InputHeld = false;       // a key has fallen due that the program has not seen
    uint64_t HoldGeneration = 0;  // counts the ends of holds, so a new hold gets its own limit
    uint64_t TimedGeneration = 0;
    bool HoldTimed = false;
    bool FastWaiting = false;  // the event thread waits in fast or stepped time
    uint64_t HoldSinceWall = 0;
    SteadyClock::time_point RealStart = SteadyClock::now();
    uint64_t StoppedNs = 0;   // real time: wall time taken out of machine time
    uint64_t LastWallNs = 0;  // the latest look at the wall clock
    uint64_t SkippedNs = 0;   // wall time a test has made pass at once (SkipWallClock)
    std::condition_variable WatchWake;
    std::thread* Thread = nullptr;
    std::thread* Watch = nullptr;
    std::thread::id ThreadId;
    uint32_t Starts = 0;  // counts the starts, each of which restarts machine time at 0
};
}  // namespace

static ClockState Clock;
static thread_local bool ProgramThread = false;
static thread_local uint32_t OwnSlot = 0;
static thread_local uint32_t WaitDepth = 0;
// The event thread, real time: the due time of a timer interrupt it runs early, which is then its
// machine time; 0 otherwise.
static thread_local uint64_t RunningAheadTo = 0;
// Real time: when this thread's last idle poll returned, and in which run of the machine.
static thread_local uint64_t IdleReturnedAt = 0;
static thread_local uint32_t IdleReturnedIn = 0;

// The earliest time an attached thread wakes at.
static uint64_t EarliestWake() {
    uint64_t earliest = Forever;
    for (const ProgramSlot& p : Clock.Programs)
        if (p.Used && p.Sleeping && p.WakeAt < earliest) earliest = p.WakeAt;
    return earliest;
}

static ClockMode ModeFromEnvironment() {
    static bool reported = false;
    const char* value = std::getenv("ZSS_CLOCK");
    if (value != nullptr && std::strcmp(value, "fast") == 0) return ClockMode::Fast;
    if (value != nullptr && *value != '\0' && std::strcmp(value, "real") != 0 && !reported) {
        reported = true;
        std::fprintf(stderr, "ZSS_CLOCK: unknown setting %s; using real.\n", ZSS_PrintableCut(value, 64).c_str());
    }
    return ClockMode::Real;
}

static ClockMode CurrentMode() {
    if (!Clock.ModeChosen) {
        Clock.Mode = ModeFromEnvironment();
        Clock.ModeChosen = true;
    }
    return Clock.Mode;
}

static uint64_t WallNs() {
    return static_cast<uint64_t>(
               std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - Clock.RealStart).count()) +
           Clock.SkippedNs;
}

// The steady-clock moment at which WallNs() reaches `ns`.
static SteadyClock::time_point WallAt(uint64_t ns) {
    return Clock.RealStart + std::chrono::nanoseconds(static_cast<int64_t>(ns) - static_cast<int64_t>(Clock.SkippedNs));
}

// Real time: machine time now. A look that finds the wall clock a stop's gap further on than
// the last one takes the gap out, so machine time goes on from where anyone last saw it.
static uint64_t RealNowLocked() {
    const uint64_t wall = WallNs();
    if (Clock.Started && wall > Clock.LastWallNs + StopGapNs) Clock.StoppedNs += wall - Clock.LastWallNs;
    if (wall > Clock.LastWallNs) Clock.LastWallNs = wall;
    return wall - Clock.StoppedNs;
}

// The steady-clock moment at which real machine time reaches `ns`, as things stand.
static SteadyClock::time_point RealAt(uint64_t ns) { return WallAt(ns + Clock.StoppedNs); }

static uint64_t NowLocked() {
    ClockMode mode = CurrentMode();
    if (mode == ClockMode::Real) {
        const uint64_t now = RealNowLocked();
        return now < RunningAheadTo ? RunningAheadTo : now;
    }
    if (mode == ClockMode::Fast && Clock.Idle) return Clock.FastNow + (WallNs() - Clock.IdleSinceWall);
    return Clock.FastNow;
}

static int EarliestEvent(bool withBackground = true) {
    int best = -1;
    for (uint32_t i = 0; i < Clock.EventCount; ++i) {
        const Event& e = Clock.Events[i];
        if (!withBackground && e.Background) continue;
        if (best < 0 || e.At < Clock.Events[best].At || (e.At == Clock.Events[best].At && e.Id < Clock.Events[best].Id))
            best = static_cast<int>(i);
    }
    return best;
}

// Caller holds the lock. Whether a wait waits for the event: in real time a background event,
// which the program cannot see and which may run late, keeps no wait going.
static bool WaitedFor(const Event& e) { return !e.Background || CurrentMode() != ClockMode::Real; }

static bool EventDueBy(uint64_t atNs) {
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].At <= atNs && WaitedFor(Clock.Events[i])) return true;
    return false;
}

// The time of the earliest pending event that waits wait for, Forever with none.
static uint64_t EarliestEventAt() {
    const int next = EarliestEvent(CurrentMode() != ClockMode::Real);
    return next < 0 ? Forever : Clock.Events[next].At;
}

// The earliest target of a thread in WaitUntil (0 when some are not known).
static uint64_t EarliestWaitTarget(bool untimedOnly) {
    if (Clock.UnknownWaiters > 0) return 0;
    uint64_t earliest = Forever;
    for (const WaitTarget& t : Clock.Targets)
        if (t.Used && (t.Untimed || !untimedOnly) && t.At < earliest) earliest = t.At;
    return earliest;
}

// Caller holds the lock: every thread in WaitUntil looks again.
static void WakeWaiters() {
    Clock.Progress.notify_all();
    for (uint32_t i = 0; i < MaxKnownWaiters; ++i)
        if (Clock.Targets[i].Used) Clock.TargetWake[i].notify_one();
}

static bool EventDueAt(uint64_t atNs) {
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].At == atNs && WaitedFor(Clock.Events[i])) return true;
    return false;
}

// Caller holds the lock; real time. An event the program can see, due at `atNs`, has run at
// `nowNs`: true when that ends the idle slice of `t`, which may then go on.
static bool EndsSlice(WaitTarget& t, uint64_t atNs, uint64_t nowNs) {
    if (!t.Used || t.Seen || t.SliceEnd == Forever || t.SliceEnd > atNs || t.ResumeAt > nowNs) return false;
    t.Seen = true;
    return true;
}

// The same for every idle poll; true when one ended.
static bool EndSlices(uint64_t atNs, uint64_t nowNs) {
    bool ended = false;
    for (WaitTarget& t : Clock.Targets) ended = EndsSlice(t, atNs, nowNs) || ended;
    return ended;
}

// Caller holds the lock. True when a thread in WaitUntil may have something new to see: in real
// time, only one that waits for the event thread (its target has come, or an event is due at its
// very target) and whose target no pending event is due by any more is woken, so that an event
// the waiters do not wait for, such as a card's output flush, costs them no wake-up; the others
// sleep until their target on the wall clock.
static bool WaitersConcerned(ClockMode mode) {
    if (Clock.Waiters == 0) return false;
    if (mode != ClockMode::Real) return true;
    return EarliestWaitTarget(true) < EarliestEventAt();
}

// Caller holds the lock; real time. `event` has run: wakes the idle polls whose slice it ends and
// the waiters that WaitersConcerned names, each on its own.
static void WakeConcernedWaiters(const Event& event) {
    if (Clock.Waiters == 0) return;
    const uint64_t now = RealNowLocked();
    const uint64_t nextAt = EarliestEventAt();
    if (Clock.UnknownWaiters > 0) Clock.Progress.notify_all();
    for (uint32_t i = 0; i < MaxKnownWaiters; ++i) {
        WaitTarget& t = Clock.Targets[i];
        if (!t.Used) continue;
        const bool sliceEnded = !event.Background && EndsSlice(t, event.At, now);
        if (sliceEnded || (t.Untimed && t.At < nextAt)) Clock.TargetWake[i].notify_one();
    }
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

// Caller holds the lock; the calling attached thread starts or ends a wait.
static void StartWaiting() {
    Clock.Programs[OwnSlot].Waiting = true;
    --Clock.BusyThreads;
}

static void StopWaiting() {
    ProgramSlot& slot = Clock.Programs[OwnSlot];
    slot.Waiting = false;
    if (slot.Woken) {
        slot.Woken = false;
        --Clock.WokenThreads;
    }
    ++Clock.BusyThreads;
}

static bool HoldRequested() {
    return Clock.ProgramThreads > 0 && (Clock.BusyThreads > 0 || Clock.WokenThreads > 0 || Clock.InputHeld);
}

// Caller holds the lock. True while fast time must stand still for the program; `deadline` is
// then the wall time at which this hold expires.
static bool HeldForProgram(uint64_t& deadline) {
    if (!HoldRequested()) {
        Clock.HoldTimed = false;
        return false;
    }
    if (!Clock.HoldTimed || Clock.TimedGeneration != Clock.HoldGeneration) {
        Clock.HoldTimed = true;
        Clock.TimedGeneration = Clock.HoldGeneration;
        Clock.HoldSinceWall = WallNs();
    }
    deadline = Clock.HoldSinceWall + HoldLimitNs;
    return WallNs() < deadline;
}

// Caller holds the lock: a hold may have ended.
static void HoldMayEnd() {
    if (HoldRequested()) return;
    ++Clock.HoldGeneration;
    if (Clock.FastWaiting) Clock.Wake.notify_one();
}

// The event thread's wait in fast or stepped time, until `wallDeadline` at the latest; the
// program's waits wake it.
static void WaitFast(std::unique_lock<std::mutex>& lock, uint64_t wallDeadline) {
    Clock.FastWaiting = true;
    if (wallDeadline == Forever)
        Clock.Wake.wait(lock);
    else
        Clock.Wake.wait_until(lock, WallAt(wallDeadline));
    Clock.FastWaiting = false;
}

// Real time: a background event due by `byNs`, or -1.
static int BackgroundDueBy(uint64_t byNs) {
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].Background && Clock.Events[i].At <= byNs) return static_cast<int>(i);
    return -1;
}

// Real time: when the event thread must wake for the pending events, Forever with none.
static uint64_t RealWakeAt() {
    uint64_t earliest = Forever;
    for (uint32_t i = 0; i < Clock.EventCount; ++i) {
        const Event& e = Clock.Events[i];
        const uint64_t at = e.Background ? e.At + BackgroundLateNs : e.At;
        if (at < earliest) earliest = at;
    }
    return earliest;
}

// Real time: the event thread is awake and the earliest event, `next`, is not due yet: one that
// may run now instead (a background event due within BackgroundLeadNs, or `next` itself when it
// is a timer interrupt due within TimerLeadNs), or -1.
static int EarlyRunnable(int next, uint64_t now) {
    const int background = BackgroundDueBy(now + BackgroundLeadNs);
    if (background >= 0) return background;
    return Clock.Events[next].Ahead && Clock.Events[next].At <= now + TimerLeadNs ? next : -1;
}

static void EventThread() {
    std::unique_lock<std::mutex> lock(Clock.Lock);
    bool ran = false;  // real time: the thread has just run an event, so it is awake anyway
    while (!Clock.Stopping) {
        int next = EarliestEvent();
        ClockMode mode = CurrentMode();
        if (mode == ClockMode::Real) {
            if (next < 0) {
                Clock.Wake.wait(lock);
                ran = false;
                continue;
            }
            const uint64_t at = Clock.Events[next].At;
            const uint64_t now = RealNowLocked();
            if (at > now) {
                next = ran ? EarlyRunnable(next, now) : -1;
                if (next < 0) {
                    Clock.Wake.wait_until(lock, RealAt(RealWakeAt()));
                    ran = false;
                    continue;
                }
            }
        } else {
            uint64_t deadline = 0;
            if (HeldForProgram(deadline)) {
                EndIdle();
                WakeWaiters();
                WaitFast(lock, deadline);
                continue;
            }
            const uint64_t wake = EarliestWake();
            if (wake != Forever && (next < 0 || Clock.Events[next].At > wake)) {
                // A sleeping program wakes before anything else happens: time stops there.
                EndIdle();
                if (Clock.FastNow < wake) Clock.FastNow = wake;
                WakeWaiters();
                WaitFast(lock, Forever);
                continue;
            }
            uint64_t limit = mode == ClockMode::Stepped ? Clock.Horizon : Forever;
            if (next < 0 || Clock.Events[next].At > limit) {
                if (mode == ClockMode::Stepped) {
                    if (Clock.FastNow < Clock.Horizon) Clock.FastNow = Clock.Horizon;
                } else {
                    BeginIdle();
                }
                WakeWaiters();
                WaitFast(lock, Forever);
                continue;
            }
            EndIdle();
            if (Clock.Events[next].At > Clock.FastNow) Clock.FastNow = Clock.Events[next].At;
        }
        Event event = Clock.Events[next];
        RemoveEvent(static_cast<uint32_t>(next));
        Clock.Busy = true;
        Clock.BusyAt = event.At;
        Clock.BusyWaited = WaitedFor(event);
        if (mode == ClockMode::Real && event.Ahead) RunningAheadTo = event.At;
        lock.unlock();
        event.Routine(event.Context);
        lock.lock();
        RunningAheadTo = 0;
        ran = true;
        Clock.Busy = false;
        if (mode == ClockMode::Real)
            WakeConcernedWaiters(event);
        else if (WaitersConcerned(mode))
            WakeWaiters();
    }
}

uint64_t TimeNs() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return NowLocked();
}

bool FastTime() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return CurrentMode() != ClockMode::Real;
}

void SelectMode(ClockMode mode) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (Clock.Started) return;
    Clock.Mode = mode;
    Clock.ModeChosen = true;
}

static uint32_t Schedule(uint64_t atNs, EventRoutine routine, void* context, bool background, bool ahead = false) {
    if (routine == nullptr) return 0;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (Clock.EventCount == MaxEvents) return 0;
    uint32_t id = Clock.NextId++;
    if (Clock.NextId == 0) Clock.NextId = 1;
    Clock.Events[Clock.EventCount++] = Event{atNs, id, routine, context, background, ahead};
    if (std::this_thread::get_id() != Clock.ThreadId) Clock.Wake.notify_one();
    return id;
}

uint32_t ScheduleAt(uint64_t atNs, EventRoutine routine, void* context) {
    return Schedule(atNs, routine, context, false);
}

uint32_t ScheduleBackgroundAt(uint64_t atNs, EventRoutine routine, void* context) {
    return Schedule(atNs, routine, context, true);
}

uint32_t ScheduleTimerAt(uint64_t atNs, EventRoutine routine, void* context) {
    return Schedule(atNs, routine, context, false, true);
}

void AttachProgramThread() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (ProgramThread) return;
    uint32_t slot = 0;
    while (slot < MaxProgramThreads && Clock.Programs[slot].Used) ++slot;
    if (slot == MaxProgramThreads) return;
    Clock.Programs[slot] = ProgramSlot{true, false, false, false, 0};
    ProgramThread = true;
    OwnSlot = slot;
    WaitDepth = 0;
    ++Clock.ProgramThreads;
    ++Clock.BusyThreads;
    EndIdle();
}

void DetachProgramThread() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (!ProgramThread) return;
    ProgramThread = false;
    if (WaitDepth > 0) StopWaiting();
    --Clock.BusyThreads;
    Clock.Programs[OwnSlot] = ProgramSlot{};
    WaitDepth = 0;
    if (--Clock.ProgramThreads == 0) Clock.InputHeld = false;
    HoldMayEnd();
}

void ProgramWaitBegin() {
    if (!ProgramThread || WaitDepth++ > 0) return;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    StartWaiting();
    HoldMayEnd();
}

void ProgramWaitEnd() {
    if (!ProgramThread || WaitDepth == 0 || --WaitDepth > 0) return;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    StopWaiting();
    // Time that follows the wall clock stops where it is.
    EndIdle();
}

uint32_t ProgramThreadId() { return ProgramThread ? OwnSlot + 1 : 0; }

void WakeProgramThread(uint32_t id) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (id == 0 || id > MaxProgramThreads) return;
    ProgramSlot& slot = Clock.Programs[id - 1];
    if (!slot.Used || !slot.Waiting || slot.Woken) return;
    slot.Woken = true;
    ++Clock.WokenThreads;
}

void HoldForInput() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (CurrentMode() == ClockMode::Real) {
        // A key wakes an idle program at once, its slice or not.
        if (EndSlices(Forever, Forever)) WakeWaiters();
        return;
    }
    if (Clock.ProgramThreads == 0) return;
    Clock.InputHeld = true;
    WakeWaiters();
}

void InputSeen() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    if (!Clock.InputHeld) return;
    Clock.InputHeld = false;
    HoldMayEnd();
}

bool InputHeld() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return Clock.InputHeld;
}

void Cancel(uint32_t id) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    for (uint32_t i = 0; i < Clock.EventCount; ++i)
        if (Clock.Events[i].Id == id) {
            RemoveEvent(i);
            // A waiter may have waited for this event alone.
            if (WaitersConcerned(CurrentMode())) WakeWaiters();
            return;
        }
}

// Real time: looks at the wall clock often enough that only a process that did not run leaves a
// stop's gap between two looks.
static void WatchThread() {
    std::unique_lock<std::mutex> lock(Clock.Lock);
    while (!Clock.Stopping) {
        RealNowLocked();
        Clock.WatchWake.wait_for(lock, WatchPeriod);
    }
}

void SkipWallClock(uint64_t ns) {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    Clock.SkippedNs += ns;
}

static void StopAtExit() { Stop(); }

void Start() {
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
    Clock.StoppedNs = Clock.LastWallNs = Clock.SkippedNs = 0;
    Clock.Started = true;
    ++Clock.Starts;
    Clock.Thread = new std::thread(EventThread);
    Clock.ThreadId = Clock.Thread->get_id();
    if (Clock.Mode == ClockMode::Real) Clock.Watch = new std::thread(WatchThread);
}

void Stop() {
    std::thread* thread;
    std::thread* watch;
    {
        std::lock_guard<std::mutex> lock(Clock.Lock);
        if (!Clock.Started || std::this_thread::get_id() == Clock.ThreadId) return;
        Clock.Stopping = true;
        thread = Clock.Thread;
        watch = Clock.Watch;
        Clock.Watch = nullptr;
        Clock.Wake.notify_all();
        Clock.WatchWake.notify_all();
    }
    thread->join();
    delete thread;
    if (watch != nullptr) {
        watch->join();
        delete watch;
    }
    std::lock_guard<std::mutex> lock(Clock.Lock);
    // Machine time stands where it was until the next start.
    Clock.FastNow = NowLocked();
    Clock.Idle = false;
    Clock.EventCount = 0;
    Clock.InputHeld = false;
    Clock.Thread = nullptr;
    Clock.ThreadId = std::thread::id();
    Clock.Started = false;
    Clock.Stopping = false;
    WakeWaiters();
}

bool Running() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return Clock.Started;
}

bool OnEventThread() {
    std::lock_guard<std::mutex> lock(Clock.Lock);
    return Clock.Started && std::this_thread::get_id() == Clock.ThreadId;
}

// WaitUntil; with `sliceEnd` short of Forever (real time, an idle poll), the wait also ends once
// an event the program can see, due at or after it, has run.
static void WaitFor(uint64_t atNs, uint64_t sliceEnd, uint64_t resumeAt) {
    std::unique_lock<std::mutex> lock(Clock.Lock);
    ClockMode mode = CurrentMode();
    if (!Clock.Started) {
        if (mode == ClockMode::Real) {
            uint64_t now = NowLocked();
            lock.unlock();
            if (atNs > now) std::this_thread::sleep_for(std::chrono::nanoseconds(atNs - now));
        } else if (Clock.FastNow < atNs) {
            Clock.FastNow = atNs;
        }
        return;
    }
    if (std::this_thread::get_id() == Clock.ThreadId) return;
    if (mode == ClockMode::Stepped && Clock.Horizon < atNs) {
        Clock.Horizon = atNs;
        Clock.Wake.notify_one();
    }
    const bool program = ProgramThread;
    if (program) {
        Clock.Programs[OwnSlot].Sleeping = true;
        Clock.Programs[OwnSlot].WakeAt = atNs;
        if (WaitDepth++ == 0) StartWaiting();
        HoldMayEnd();
        // In fast time the event thread stops time where this thread wakes.
        if (mode != ClockMode::Real) Clock.Wake.notify_one();
    }
    ++Clock.Waiters;
    uint32_t target = 0;
    while (target < MaxKnownWaiters && Clock.Targets[target].Used) ++target;
    if (target < MaxKnownWaiters)
        Clock.Targets[target] = WaitTarget{true, atNs, sliceEnd, resumeAt, false, false};
    else
        ++Clock.UnknownWaiters;
    std::condition_variable& wake = target < MaxKnownWaiters ? Clock.TargetWake[target] : Clock.Progress;
    while (Clock.Started && !Clock.Stopping) {
        // A key that fell due wakes a sleeping program: time holds until it has seen it.
        if (program && Clock.InputHeld) break;
        if (target < MaxKnownWaiters && Clock.Targets[target].Seen) break;
        bool due = EventDueBy(atNs);
        if (NowLocked() >= atNs && !(Clock.Busy && Clock.BusyWaited && Clock.BusyAt <= atNs) && !due) break;
        if (mode == ClockMode::Fast && Clock.Idle && !due && Clock.BusyThreads == 0) {
            // Nothing can happen before the target: jump there. An event thread following the
            // wall clock up to some input reckons from the new start.
            Clock.FastNow = NowLocked() > atNs ? NowLocked() : atNs;
            Clock.IdleSinceWall = WallNs();
            Clock.Wake.notify_one();
            continue;
        }
        // Events due by the target keep the wait going: the end of the last of them wakes it. In
        // real time the thread sleeps to its target on the wall clock, by when the events before it
        // have run, and waits for the event thread only past its target or for an event due at
        // the target itself (rather than wake beside it and again once it has run).
        if (mode == ClockMode::Real && NowLocked() < atNs && !EventDueAt(atNs)) {
            wake.wait_until(lock, RealAt(atNs));
            continue;
        }
        if (target < MaxKnownWaiters) Clock.Targets[target].Untimed = true;
        wake.wait(lock);
        if (target < MaxKnownWaiters) Clock.Targets[target].Untimed = false;
    }
    --Clock.Waiters;
    if (target < MaxKnownWaiters)
        Clock.Targets[target].Used = false;
    else
        --Clock.UnknownWaiters;
    if (program) {
        Clock.Programs[OwnSlot].Sleeping = false;
        if (--WaitDepth == 0) {
            StopWaiting();
            EndIdle();
        }
    }
}

void WaitUntil(uint64_t atNs) { WaitFor(atNs, Forever, 0); }

void IdleUntilNextEvent(uint64_t longestNs) {
    uint64_t at;
    uint64_t sliceEnd = Forever;
    uint64_t resume = 0;
    bool real;
    {
        std::lock_guard<std::mutex> lock(Clock.Lock);
        const uint64_t now = NowLocked();
        at = now + longestNs;
        // In fast time the events run at once anyway and a scripted key wakes the wait: stopping
        // at each one would only make the program turn for nothing.
        real = CurrentMode() == ClockMode::Real;
        if (real) {
            // The next event the program can see, or the first to run once the slice is over;
            // `longestNs` counts from the slice's end.
            resume = IdleReturnedIn == Clock.Starts ? IdleReturnedAt + IdleSliceNs : 0;
            if (resume > now) at = resume + longestNs;
            const int next = EarliestEvent(false);
            sliceEnd = next >= 0 && Clock.Events[next].At > now ? Clock.Events[next].At : now;
            if (sliceEnd > at) sliceEnd = at;
        }
    }
    WaitFor(at, sliceEnd, resume);
    if (!real) return;
    std::lock_guard<std::mutex> lock(Clock.Lock);
    IdleReturnedAt = RealNowLocked();
    IdleReturnedIn = Clock.Starts;
}

uint64_t ClockUnitsToNs(uint64_t units) {
    return static_cast<uint64_t>(static_cast<unsigned __int128>(units) * 1000000000u / 1193180u);
}

}  // namespace machine
