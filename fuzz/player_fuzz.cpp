// Loader, player and mixer together, as FuzzPlay runs them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/player_run.h"

// Eight seconds of song: long enough for slow tempos to reach several rows and envelopes to run.
static constexpr uint32_t PeriodicCalls = 8 * FUZZ_CALLS_PER_SECOND;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzBeginRun();
    // The output format comes from the input, so that every conversion gets its share; the
    // player's rules too: FT2's take paths of their own (Amiga periods, loop overshoot).
    const uint8_t last = size == 0 ? 0 : data[size - 1];
    FuzzPlay(data, size, last & 3, (last & 4) ? ZSS_Rules::Ft2 : ZSS_Rules::System, PeriodicCalls);
    return 0;
}
