// The machine clock: machine time runs with the wall clock (real time) or jumps from event to
// event (fast time, ZSS_CLOCK=fast). One event thread runs the scheduled events in time order.
#pragma once
#include <cstdint>

namespace machine {

// Nanoseconds of machine time since the machine started.
uint64_t TimeNs();

// True when ZSS_CLOCK=fast.
bool FastTime();

// Runs `routine(context)` on the event thread when machine time reaches `atNs`. Returns an id
// for Cancel. Events may schedule further events.
using EventRoutine = void (*)(void* context);
uint32_t ScheduleAt(uint64_t atNs, EventRoutine routine, void* context);
// The same for an event the program cannot see (a card handing its output to the host): an idle
// program does not wake for it (IdleUntilNextEvent), and in real time it may run up to 5 ms early
// or 10 ms late, along with another event, rather than wake the event thread for itself.
uint32_t ScheduleBackgroundAt(uint64_t atNs, EventRoutine routine, void* context);
// The same for a timer interrupt whose whole handler runs on the event thread (the PIT): in real
// time it may run up to 10 ms early, along with another event, at its own machine time (TimeNs()
// on the event thread gives its due time while it runs), so that what it does to the emulated
// chips lands where it would have on time, and a fast timer wakes the event thread for every
// other interrupt only.
uint32_t ScheduleTimerAt(uint64_t atNs, EventRoutine routine, void* context);
void Cancel(uint32_t id);

// The emulated program's threads. In fast and stepped time machine time moves only while every
// attached thread waits (a poll that found nothing, a sleep, a join): whatever a program does
// between two waits happens at one machine time, the same on every run. A thread starts busy.
// Each busy stretch holds time for at most a generous wall-clock limit, so a program that never
// waits slows fast time down but cannot stop it.
void AttachProgramThread();
void DetachProgramThread();
// Bracket a wait of the calling thread; they nest, and do nothing on other threads.
void ProgramWaitBegin();
void ProgramWaitEnd();
struct ProgramWait {
    ProgramWait() { ProgramWaitBegin(); }
    ~ProgramWait() { ProgramWaitEnd(); }
    ProgramWait(const ProgramWait&) = delete;
    ProgramWait& operator=(const ProgramWait&) = delete;
};
// Names the calling attached thread (0 for others). Waking one marks that what it waits for has
// happened (a thread it joins has ended): time holds until it has resumed.
uint32_t ProgramThreadId();
void WakeProgramThread(uint32_t id);
// From an event that has queued outside input (a scripted key): time holds until the program
// has seen it (InputSeen), and an attached thread's WaitUntil returns at
// once, as a sleeping program is woken by a key. No effect without attached threads.
void HoldForInput();
void InputSeen();
bool InputHeld();

// Real: waits for the wall clock. A stop of the process (Ctrl-Z, SIGSTOP, a debugger, a host that
// did not run it for half a second or more) is a pause: the time it lasted is taken out of
// machine time, which goes on from where it stood. Fast: jumps to the next event at once; with nothing scheduled,
// time flows with the wall clock (while the program waits) so that polling loops still see it move. Stepped: fast time
// that never runs past the furthest WaitUntil target (tests count interrupts exactly).
enum class ClockMode : uint8_t { Real, Fast, Stepped };

// The mode the next Start uses instead of ZSS_CLOCK (tests).
void SelectMode(ClockMode mode);

// Starts the event thread; machine time restarts at 0. Events scheduled before the start are kept.
void Start();
// Drops every pending event and joins the event thread. Must not be called with interrupts
// disabled (the thread may be waiting to deliver one) nor from an event.
void Stop();
bool Running();
bool OnEventThread();

// Tests: makes `ns` of wall time pass at once for every thread, as a stop of the process does.
void SkipWallClock(uint64_t ns);

// Blocks until machine time has reached `atNs` and every event due by then has run (in real time
// every such event the program can see: a background event may run late).
void WaitUntil(uint64_t atNs);

// An attached thread's poll that found nothing to do: it waits until the machine's next event (an
// interrupt, a scripted key; not a background event) has run, or `longestNs` has passed, as an
// idle processor halts until its next interrupt, and the host thread sleeps in between. In real
// time the poll also gives up the rest of the thread's time slice, as a DOS box's yield does: the
// event that ends it is the first due at least 1/60 s after the thread's last idle poll returned
// (a key ends it at once), so that a polling loop turns at most about 60 times a second. In fast
// time it waits `longestNs` of machine time, or until a scripted key falls due.
void IdleUntilNextEvent(uint64_t longestNs);

// Nanoseconds of machine time that `units` periods of the 1193180 Hz timer clock last.
uint64_t ClockUnitsToNs(uint64_t units);

}  // namespace machine
