// Where the keys of ZSS_KeyPressed / ZSS_ReadKey come from. The first key call picks the source
// itself (ZSS_KeyboardStart); programs need not call any of this.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/console/key_script.h"

// ZSS_KEYS set (and not empty): the script is the whole keyboard. Otherwise standard input: a
// terminal is read key by key in raw mode; anything else gives its bytes as keys. After the end
// of either, Esc is always waiting, so that any key wait ends.
void ZSS_KeyboardStart();

// The same sources made explicit (tests; pseudo-terminals and pipes stand in for standard input).
void ZSS_KeyboardStartScript(const std::vector<ZSS_ScriptedKey>& keys);
void ZSS_KeyboardStartTerminal(int fd);
void ZSS_KeyboardStartStream(int fd);

// Cancels keys still due, restores the terminal, empties the queue; the next key call starts again.
void ZSS_KeyboardStop();

// Most keys a script may hold; the rest of a longer script is dropped.
constexpr uint32_t ZSS_MAX_SCRIPTED_KEYS = 1024;
