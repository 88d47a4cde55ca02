#include "render/render_blocks.h"

#include "player/player.h"

// At most 128 frames, as the device's buffer once held; rates stay below 65536, so this bound
// never shortens a millisecond.
static constexpr uint32_t MaxBaseFrames = 128;

uint32_t ZSS_RenderBaseFrames(uint32_t rate) {
    uint32_t frames = rate / 1000;
    return frames == 0 ? 1 : (frames > MaxBaseFrames ? MaxBaseFrames : frames);
}

// n / d for n and d below 2^32, d at least 2: with inverse = ceil(2^64 / d), n x inverse / 2^64
// exceeds n / d by n x (inverse x d - 2^64) / (d x 2^64), less than 1 / d, which never reaches
// the next whole number.
static uint32_t Quotient(uint32_t n, uint32_t d, uint64_t inverse) {
#ifdef __SIZEOF_INT128__
    if (inverse != 0) return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * inverse) >> 64);
#else
    (void)inverse;
#endif
    return n / d;
}

static uint64_t InverseOf(uint64_t d) { return d < 2 || d >> 32 != 0 ? 0 : ~uint64_t{0} / d + 1; }

ZSS_RenderClock ZSS_RenderClockAt(uint32_t rate) {
    const uint32_t base = ZSS_RenderBaseFrames(rate);
    const uint64_t units = uint64_t{ZSS_CLOCK_RATE} * base;
    if (rate == 0) return ZSS_RenderClock{0, base, 0, 0, 0};  // no device has it; nothing divides by it here
    ZSS_RenderClock clock{rate, base, 0, static_cast<uint32_t>(units / rate), static_cast<uint32_t>(units % rate)};
    clock.RateInverse = InverseOf(rate);
    clock.UnitsInverse = InverseOf(units);
    return clock;
}

// The clock units of `blocks` base blocks and the remainder, `blocks` x (whole x Rate + rest)
// + remainder over Rate: only the rests' sum is divided, a number that 32 bits hold (blocks of
// at most 4096 frames and rates below 65536 keep it below 2^29).
static uint32_t StepOf(ZSS_RenderClock& clock, uint32_t blocks) {
    const uint64_t rests = uint64_t{blocks} * clock.UnitsRest + clock.Remainder;
    uint32_t carried;
    if (rests >> 32 == 0) {
        const uint32_t small = static_cast<uint32_t>(rests);
        carried = Quotient(small, clock.Rate, clock.RateInverse);
        clock.Remainder = small - carried * clock.Rate;
    } else {
        carried = static_cast<uint32_t>(rests / clock.Rate);
        clock.Remainder = static_cast<uint32_t>(rests % clock.Rate);
    }
    return blocks * clock.UnitsWhole + carried;
}

uint32_t ZSS_RenderClockStep(ZSS_RenderClock& clock, uint32_t blocks) { return StepOf(clock, blocks); }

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
        // Only a tick within the longest block needs the division.
        if (need <= remainder) {
            blocks = 1;
        } else if (need - remainder <= (blocks - 1) * units) {
            const uint64_t above = need - remainder + units - 1;
            const uint64_t first = above >> 32 == 0 && units >> 32 == 0
                                       ? Quotient(static_cast<uint32_t>(above), static_cast<uint32_t>(units),
                                                  clock.UnitsInverse)
                                       : above / units;
            blocks = first < 1 ? 1 : first;
        }
    }
    const uint32_t step = StepOf(clock, static_cast<uint32_t>(blocks));
    return ZSS_RenderPlan{static_cast<uint32_t>(blocks), step};
}
