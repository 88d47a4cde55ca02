// The machine clock: machine time runs with the wall clock (real time) or jumps from event to
// event (fast time, ZSS_CLOCK=fast). One event thread runs the scheduled events in time order.
#pragma once
#include <cstdint>

// Nanoseconds of machine time since the machine started.
uint64_t ZSS_MachineTimeNs();

// True when ZSS_CLOCK=fast.
bool ZSS_MachineFastTime();

// Runs `routine(context)` on the event thread when machine time reaches `atNs`. Returns an id
// for ZSS_MachineCancel. Events may schedule further events.
using ZSS_MachineEventRoutine = void (*)(void* context);
uint32_t ZSS_MachineScheduleAt(uint64_t atNs, ZSS_MachineEventRoutine routine, void* context);
// The same for outside input (scripted keys): in fast time such an event does not by itself make
// time jump. While nothing else is pending, time flows with the wall clock up to it, so a key
// meant for the music is not taken while the program is still loading it.
uint32_t ZSS_MachineScheduleInputAt(uint64_t atNs, ZSS_MachineEventRoutine routine, void* context);
void ZSS_MachineCancel(uint32_t id);

// Real: waits for the wall clock. Fast: jumps to the next event at once; with nothing scheduled,
// time flows with the wall clock so that polling loops still see it move. Stepped: fast time
// that never runs past the furthest ZSS_MachineWaitUntil target (tests count interrupts exactly).
enum class ZSS_ClockMode : uint8_t { Real, Fast, Stepped };

// The mode the next ZSS_MachineStart uses instead of ZSS_CLOCK (tests).
void ZSS_MachineSelectMode(ZSS_ClockMode mode);
ZSS_ClockMode ZSS_MachineClockMode();

// Starts the event thread; machine time restarts at 0. Events scheduled before the start are kept.
void ZSS_MachineStart();
// Drops every pending event and joins the event thread. Must not be called with interrupts
// disabled (the thread may be waiting to deliver one) nor from an event.
void ZSS_MachineStop();
bool ZSS_MachineRunning();
bool ZSS_MachineOnEventThread();

// Blocks until machine time has reached `atNs` and every event due by then has run.
void ZSS_MachineWaitUntil(uint64_t atNs);

// Nanoseconds of machine time that `units` periods of the 1193180 Hz timer clock last.
uint64_t ZSS_MachineClockUnitsToNs(uint64_t units);
