// How long each of zssrender's blocks is. The song's timing is that of 1 ms base blocks: every
// call of the periodic routine adds the clock units of the frames since the last call, and the
// player ticks on the first base block whose units reach the tick period. A block may run on
// over the base blocks whose calls would not tick, so that the ticks fall on the very frames
// where 1 ms blocks put them, and the mix, which applies changes only between blocks, is the
// same to the byte.
#pragma once
#include <cstdint>

struct ZSS_RenderClock {
    uint32_t Rate;
    uint32_t BaseFrames;  // frames of one base block
    uint32_t Remainder;   // clock units times Rate not yet given to a step
    // A base block's clock units times Rate, divided by Rate: whole part and rest, so that a
    // step divides only a small number.
    uint32_t UnitsWhole;
    uint32_t UnitsRest;
    // ceil(2^64 / Rate) and ceil(2^64 / a base block's units), so that a step divides by a
    // multiplication (0: by dividing).
    uint64_t RateInverse = 0;
    uint64_t UnitsInverse = 0;
};

// Frames of the base block at `rate`: about a millisecond, as the render device always mixed.
uint32_t ZSS_RenderBaseFrames(uint32_t rate);
// The clock of `rate` from the song's start.
ZSS_RenderClock ZSS_RenderClockAt(uint32_t rate);

// The clock units of the next `blocks` base blocks exactly, carrying the remainder, so that the
// song keeps time with the frames over any length.
uint32_t ZSS_RenderClockStep(ZSS_RenderClock& clock, uint32_t blocks);

struct ZSS_RenderPlan {
    uint32_t Blocks;  // base blocks in the block about to be mixed, 1..maxBlocks
    uint32_t Step;    // TickStep of the next call: the units of the base blocks after this block's first
};

// From the tick accumulator and period as the current call left them: the base blocks up to the
// one whose call would tick the player again (at most maxBlocks), and the step that makes the
// next call tick exactly there. The clock moves on by the base blocks planned.
ZSS_RenderPlan ZSS_RenderPlanBlock(ZSS_RenderClock& clock, uint32_t accumulator, uint32_t period, uint32_t maxBlocks);
