// Key-by-key terminal input for the run: no line editing, no echo, reads never block. Output
// processing and Ctrl-C stay as they are, so lines still end properly and Ctrl-C still stops.
#pragma once
#include <csignal>

// Puts the terminal at `fd` into that mode and arranges that every way out of the program
// (return from main, exit, every signal whose default action ends it) restores it, and
// that Ctrl-Z gives it back while the program is stopped. False when `fd` is not a terminal.
bool ZSS_TerminalEnterRaw(int fd);

// Puts the terminal back as it was. Safe to call more than once.
void ZSS_TerminalRestore();

// Ctrl-Z (SIGTSTP): the terminal is given back, the program stops, and when the shell continues
// it raw mode is taken again from the terminal's mode as it is then. The music goes on. Installed
// by ZSS_TerminalEnterRaw, and by the full screen before curses starts so that curses leaves the
// signal to us. A signal the shell ignores stays ignored.
void ZSS_TerminalCatchStop();

// While deferred, the signal handler only records the request: the full screen's refresh thread
// takes it between two refreshes, leaves the screen, calls ZSS_TerminalStopNow and comes back, so
// that curses runs outside the handler and is never cut off in the middle of its output. Ending
// the deferral carries out a request still pending.
void ZSS_TerminalDeferStop(bool defer);
bool ZSS_TerminalTakeStopRequest();

// Gives the terminal back, stops the program, and returns once it is continued, in raw mode again
// when it was in raw mode before. Async-signal-safe.
void ZSS_TerminalStopNow();

// The signals whose default action ends the program: all of them but SIGKILL, which cannot be
// caught, realtime ones included. Fills `signals` (room for ZSS_MAX_ENDING_SIGNALS) and returns
// how many.
constexpr int ZSS_MAX_ENDING_SIGNALS = 64;
int ZSS_EndingSignals(int* signals);

// Installs `handler` for each of `count` signals, keeping the action each had in `previous`; a
// signal the shell told us to ignore stays ignored.
void ZSS_TerminalCatchSignals(const int* signals, int count, void (*handler)(int), struct sigaction* previous);
