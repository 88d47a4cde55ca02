// Key-by-key terminal input for the run: no line editing, no echo, reads never block. Output
// processing and Ctrl-C stay as they are, so lines still end properly and Ctrl-C still stops.
#pragma once

// Puts the terminal at `fd` into that mode and arranges that every way out of the program
// (return from main, exit, SIGINT, SIGTERM, SIGHUP, SIGQUIT, crash signals) restores it.
// False when `fd` is not a terminal.
bool ZSS_TerminalEnterRaw(int fd);

// Puts the terminal back as it was. Safe to call more than once.
void ZSS_TerminalRestore();
