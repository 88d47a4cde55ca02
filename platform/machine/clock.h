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
void ZSS_MachineCancel(uint32_t id);
