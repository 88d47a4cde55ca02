// One input as the player target runs it, shared with the regression test that replays the inputs
// kept after a finding: whatever loads is prepared on the target's own mixed device, played for
// a bounded number of periodic calls, then stopped, released and freed, with every check of the
// target on the way (a failed one ends the process through FuzzRequire).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rules.h"

struct FuzzPlayResult {
    bool Loaded = false;
    bool Played = false;                // output started, ran and stopped
    std::size_t HeapWhilePrepared = 0;  // bytes the module and its preparation held
};

// `format` is one of FuzzDeviceConfigure's; the console and the loaders are FuzzSetUp's.
FuzzPlayResult FuzzPlay(const uint8_t* data, std::size_t size, uint8_t format, ZSS_Rules rules, uint32_t calls);
