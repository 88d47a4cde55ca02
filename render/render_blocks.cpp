#include "render/render_blocks.h"

#include "player/player.h"

// At most 128 frames, as the device's buffer once held; rates stay below 65536, so this bound
// never shortens a millisecond.
static constexpr uint32_t MaxBaseFrames = 128;

uint32_t ZSS_RenderBaseFrames(uint32_t rate) {
    uint32_t frames = rate / 1000;
    return frames == 0 ? 1 : (frames > MaxBaseFrames ? MaxBaseFrames : frames);
}

uint32_t ZSS_RenderClockStep(ZSS_RenderClock& clock, uint32_t blocks) {
    uint64_t units = uint64_t{ZSS_CLOCK_RATE} * clock.BaseFrames * blocks + clock.Remainder;
    clock.Remainder = static_cast<uint32_t>(units % clock.Rate);
    return static_cast<uint32_t>(units / clock.Rate);
}

ZSS_RenderPlan ZSS_RenderPlanBlock(ZSS_RenderClock& clock, uint32_t accumulator, uint32_t period, uint32_t maxBlocks) {
    // Every base block has the same units, so its step is the whole part or one more, as the
    // remainder carries: k base blocks take (k x units + remainder) / Rate clock units. The block
    // runs to the first base block whose call would tick (the accumulator reaching the period,
    // as 1 ms calls would have left it), at least one and at most maxBlocks; a period of 0
    // never ticks.
    const uint64_t units = uint64_t{ZSS_CLOCK_RATE} * clock.BaseFrames;
    const uint64_t remainder = clock.Remainder;
    uint64_t blocks = maxBlocks == 0 ? 1 : maxBlocks;
    if (period != 0) {
        const uint64_t need = accumulator < period ? uint64_t{period - accumulator} * clock.Rate : 0;
        const uint64_t first = need <= remainder ? 1 : (need - remainder + units - 1) / units;
        if (first < blocks) blocks = first < 1 ? 1 : first;
    }
    const uint64_t total = blocks * units + remainder;
    clock.Remainder = static_cast<uint32_t>(total % clock.Rate);
    return ZSS_RenderPlan{static_cast<uint32_t>(blocks), static_cast<uint32_t>(total / clock.Rate)};
}
