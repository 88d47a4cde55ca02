// A sample record for the card drivers' tests: `bytes` bytes of a fixed pattern, owned by the test.
#pragma once
#include <cstdint>
#include <vector>

#include "module/module.h"

struct TestSample {
    std::vector<uint8_t> Bytes;
    ZSS_Sample Record{};
    TestSample(uint32_t bytes, uint8_t flags, uint32_t loopStart = 0, uint32_t loopEnd = 0) : Bytes(bytes) {
        for (uint32_t i = 0; i < bytes; ++i) Bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        Record.Length = bytes;
        Record.LoopStart = loopStart;
        Record.LoopEnd = loopEnd;
        Record.Flags = flags;
        Record.Data = Bytes.data();
    }
};
