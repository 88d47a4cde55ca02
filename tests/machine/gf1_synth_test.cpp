// The GF1 synthesizer on its own, through its voice registers: how a voice's address steps and
// turns at its loop's ends, how its volume ramps, and where its panning puts its sound.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/machine/gf1_synth.h"

namespace {

constexpr uint32_t Point = 512;  // one sample point in the 20.9 addresses

class Gf1SynthTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Dram = std::vector<uint8_t>(64 * 1024);
    machine::Gf1Synth Synth{};

    void SetUp() override {
        Synth.Dram = Dram.data();
        Synth.DramSize = static_cast<uint32_t>(Dram.size());
        machine::Gf1SynthReset(Synth);
        Synth.DacEnabled = true;
    }
    void Write(uint8_t reg, uint16_t value) { machine::Gf1SynthWrite(Synth, 0, reg, value); }
    // An address register pair (high register first), as the drivers write one.
    void Address(uint8_t high, uint32_t address) {
        Write(high, static_cast<uint16_t>(address >> 16));
        Write(static_cast<uint8_t>(high + 1), static_cast<uint16_t>(address));
    }
    // Voice 0 from `current` over the loop [start, last] (points), `step` 1/512 points a frame.
    void Voice(uint32_t current, uint32_t start, uint32_t last, uint16_t step, uint8_t control) {
        Address(0x02, start * Point);
        Address(0x04, last * Point);
        Address(0x0A, current);
        Write(0x01, static_cast<uint16_t>(step << 1));  // bit 0 lies below the fraction
        Write(0x00, control);
    }
    const machine::Gf1Voice& V() const { return Synth.Voices[0]; }
    // The voice's address after each of `frames` frames, advanced without sound.
    std::vector<uint32_t> Addresses(int frames) {
        std::vector<uint32_t> at;
        for (int i = 0; i < frames; ++i) {
            machine::Gf1SynthRender(Synth, nullptr, 1);
            at.push_back(V().Current);
        }
        return at;
    }
};

struct StepCase {
    const char* Name;
    uint32_t Current;  // 1/512 points
    uint16_t Step;
    uint8_t Control;
    std::vector<uint32_t> Expected;  // after each frame
    bool Stopped;                    // at the end
};

// Loops of points 100 to 103: the first point past them is 104.
TEST_F(Gf1SynthTest, AVoiceStepsItsAddressAndTurnsAtTheLoopsEnds) {
    constexpr uint32_t P = Point;
    const StepCase cases[] = {
        {"three quarters of a point a frame", 100 * P, 384, machine::GF1_LOOP, {100 * P + 384, 101 * P + 256, 102 * P + 128, 103 * P}, false},
        {"forward loop: back to its start by the overshoot", 102 * P, 768, machine::GF1_LOOP,
         {103 * P + 256, 101 * P, 102 * P + 256}, false},
        {"bidirectional: turns just below the end, then just above the start", 103 * P, P, machine::GF1_BIDIRECTIONAL,
         {104 * P - 1, 103 * P - 1, 102 * P - 1, 101 * P - 1, 100 * P + 1}, false},
        {"bidirectional going down: the overshoot reflected at the start, then up again", 101 * P, 768,
         machine::GF1_BIDIRECTIONAL | machine::GF1_DECREASING, {100 * P + 256, 102 * P}, false},
        {"no loop: stops on its last point", 102 * P, P, 0, {103 * P, 103 * P, 103 * P}, true},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Voice(c.Current, 100, 103, c.Step, c.Control);
        EXPECT_EQ(Addresses(static_cast<int>(c.Expected.size())), c.Expected);
        EXPECT_EQ((V().Control & machine::GF1_STOPPED) != 0, c.Stopped);
    }
}

struct RampCase {
    const char* Name;
    uint8_t Rate;      // register 0x06: period in its top two bits, increment below
    uint16_t Volume;   // where it starts
    uint8_t Control;   // register 0x0D
    int Frames;
    uint16_t Expected;
    bool Ended;
};

// A ramp moves the 12-bit volume by the increment once per period and stops at its bound; it
// runs whether the voice plays or not.
TEST_F(Gf1SynthTest, TheVolumeRampsByItsRateAndStopsAtItsBound) {
    const RampCase cases[] = {
        {"up, every frame", 0x10, 0x100, 0, 10, 0x100 + 10 * 0x10, false},
        {"up, every eighth frame", 0x40 | 0x10, 0x100, 0, 80, 0x100 + 10 * 0x10, false},
        {"up to the upper bound", 0x3F, 0x100, 0, 1000, 0x800, true},
        {"down to the lower bound", 0x20, 0x700, machine::GF1_DECREASING, 1000, 0x100, true},
        {"an increment of 0 moves by 1", 0x00, 0x100, 0, 5, 0x105, false},
    };
    for (const RampCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        Write(0x09, static_cast<uint16_t>(c.Volume << 4));
        Write(0x06, c.Rate);
        Write(0x07, 0x10);  // bounds 0x100 and 0x800
        Write(0x08, 0x80);
        Write(0x0D, c.Control);
        machine::Gf1SynthRender(Synth, nullptr, static_cast<uint32_t>(c.Frames));
        EXPECT_EQ(V().Volume, c.Expected);
        EXPECT_EQ((V().VolumeControl & machine::GF1_STOPPED) != 0, c.Ended);
        EXPECT_EQ(machine::Gf1SynthRead(Synth, 0, 0x09), c.Expected << 4);
    }
}

// A still voice on a constant point at unity volume (0xF00): the pan position shares its sound
// out in fifteenths, position 15 all to the first sample of the frame.
TEST_F(Gf1SynthTest, PanningSharesTheSoundInFifteenths) {
    struct Case {
        uint8_t Pan;
        int16_t First, Second;
    };
    constexpr int16_t Full = 64 * 256;
    const Case cases[] = {{0, 0, Full}, {7, Full * 7 / 15, Full * 8 / 15}, {8, Full * 8 / 15, Full * 7 / 15}, {15, Full, 0}};
    for (uint32_t i = 0; i < 16; ++i) Dram[200 + i] = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Pan));
        SetUp();
        Voice(204 * Point, 200, 215, 0, machine::GF1_LOOP);
        Write(0x09, 0xF00 << 4);
        Write(0x0C, c.Pan);
        int16_t frames[2 * 4];
        machine::Gf1SynthRender(Synth, frames, 4);
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(frames[2 * f], c.First) << f;
            EXPECT_EQ(frames[2 * f + 1], c.Second) << f;
        }
        // With the DAC off the card plays silence, and the voice goes on all the same.
        Synth.DacEnabled = false;
        machine::Gf1SynthRender(Synth, frames, 4);
        for (int16_t point : frames) EXPECT_EQ(point, 0);
    }
}

}  // namespace
