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
    ZSS_RenderPlan plan{0, 0};
    // Every base block has the same units, so its step is the whole part or one more, as the
    // remainder carries; this is ZSS_RenderClockStep(clock, 1) without a division per block.
    const uint64_t units = uint64_t{ZSS_CLOCK_RATE} * clock.BaseFrames;
    const uint32_t whole = static_cast<uint32_t>(units / clock.Rate);
    const uint32_t part = static_cast<uint32_t>(units % clock.Rate);
    uint32_t remainder = clock.Remainder;
    // The accumulator as 1 ms calls would have left it, base block by base block.
    uint64_t sum = accumulator;
    do {
        uint32_t step = whole;
        remainder += part;  // both below Rate, so no overflow
        if (remainder >= clock.Rate) {
            remainder -= clock.Rate;
            ++step;
        }
        plan.Step += step;
        sum += step;
        ++plan.Blocks;
        // A period of 0 never ticks; the player refuses to spin on it.
    } while (plan.Blocks < maxBlocks && (period == 0 || sum < period));
    clock.Remainder = remainder;
    return plan;
}
