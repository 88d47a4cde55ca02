// Voices moved on without mixing land exactly where mixing them would: position, fraction,
// end and whether the voice still plays, under both loop rules, for every kind of sample, for
// short loops at low and high steps (where the advance counts a block's turns at once) and for
// starts past the loop's end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "mixer/mix_voice.h"
#include "tests/mixer/mixer_fixture.h"

TEST_F(MixerTest, AdvancingWithoutMixingLandsWhereMixingDoes) {
    std::mt19937 random(2305);
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    std::vector<int32_t> sums(2 * 4096);
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        ZSS_PlayRules().Active = below(2) ? uint64_t{ZSS_FT2_LOOP_OVERSHOOT} : 0u;
        const bool wide = below(2);
        // Loops of one or a few points come often: their turns are the ones counted at once.
        const uint32_t points = below(3) == 0 ? 1 + below(4) : 1 + below(300);
        const uint32_t size = wide ? 2 : 1;
        std::vector<int> data(points, 1);
        const uint32_t kind = below(3);  // none, forward loop, ping-pong
        uint32_t loopStart = below(points), loopEnd = loopStart + 1 + below(points - loopStart);
        const uint8_t flags = kind == 0 ? 0 : kind == 1 ? ZSS_SMP_LOOP : ZSS_SMP_LOOP | ZSS_SMP_PINGPONG;
        if (kind == 0) loopStart = loopEnd = 0;
        TestSample sample(data, wide, flags, loopStart * size, loopEnd * size);
        ASSERT_TRUE(ZSS_MixLoadSample(&sample.record));

        ZSS_MixVoice mixed{};
        mixed.PlaySample = &sample.record;
        mixed.Position = below(4) == 0 ? points + below(5) : below(points + 1);
        mixed.PositionFraction = below(65536);
        // Steps from a small fraction of a point to many points a frame, and whole and half
        // points, which land exactly on the ends.
        const uint32_t wholes[] = {0, 0, 1, 2, 3, below(20), below(5000)};
        mixed.StepWhole = wholes[below(7)];
        mixed.StepFraction = below(3) == 0 ? (below(2) ? 0u : 32768u) : below(65536);
        mixed.MixVolume = 64;
        mixed.VolumeFirst = 128;
        mixed.VolumeSecond = 128;
        ZSS_MixVoice advanced = mixed;
        const bool stereo = below(2);
        for (int block = 0; block < 4; ++block) {
            const uint32_t frames = 1 + below(4096);
            const bool mixPlays = ZSS_MixVoiceBlock(mixed, sums.data(), frames, stereo, false);
            const bool advancePlays = ZSS_MixAdvanceVoice(advanced, frames);
            ASSERT_EQ(advancePlays, mixPlays) << "block " << block;
            ASSERT_EQ(advanced.Position, mixed.Position) << "block " << block;
            ASSERT_EQ(advanced.PositionFraction, mixed.PositionFraction) << "block " << block;
            ASSERT_EQ(advanced.EndByte, mixed.EndByte) << "block " << block;
            if (!mixPlays) break;
        }
    }
}

// A seek's pass moves the voices as mixing block by block does, also while a rate changes from
// block to block as under a vibrato (the frames at the old rates are owed as a distance while
// they stay short of the end) and while it stays (the frames wait for the next change).
TEST_F(MixerTest, APassWhoseRateChangesLandsWhereMixingDoes) {
    std::mt19937 random(4711);
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    constexpr uint32_t Rate = 44100, Blocks = 24;
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        const uint64_t rules = below(2) ? uint64_t{ZSS_FT2_LOOP_OVERSHOOT} : 0u;
        const bool wide = below(2);
        const bool exact = below(3) == 0;
        const uint32_t points = exact || below(4) == 0 ? 1 + below(40) : 1 + below(20000);
        const uint32_t size = wide ? 2 : 1;
        const uint32_t kind = below(3);  // none, forward loop, ping-pong
        uint32_t loopStart = below(points), loopEnd = loopStart + 1 + below(points - loopStart);
        const uint8_t flags = kind == 0 ? 0 : kind == 1 ? ZSS_SMP_LOOP : ZSS_SMP_LOOP | ZSS_SMP_PINGPONG;
        if (kind == 0) loopStart = loopEnd = 0;
        TestSample sample(std::vector<int>(points, 1), wide, flags, loopStart * size, loopEnd * size);
        // A rate from a small fraction of a point a frame to a few points, moved a little or
        // kept from block to block; or steps of whole and half points over a few frames, which
        // land exactly on the end.
        const uint32_t base = 1 + below(3 * Rate);
        uint32_t frames[Blocks], rates[Blocks];
        for (uint32_t b = 0; b < Blocks; ++b) {
            frames[b] = exact ? 1 + below(8) : 1 + below(2000);
            if (exact)
                rates[b] = (1 + below(6)) * (Rate / 2);
            else
                rates[b] = below(3) == 0 && b > 0 ? rates[b - 1] : base + below(base / 8 + 1);
        }
        struct Landing {
            uint32_t Position, Fraction;
            bool Plays;
        };
        auto run = [&](bool mixing) {
            ZSS_PlayRules().Active = rules;
            Start(Rate, 2048, kMono16);
            Play(0, sample, rates[0]);
            ZSS_Voices().Active = 1;
            for (uint32_t b = 0; b < Blocks; ++b) {
                if (b > 0) {
                    Voice(0).Frequency = rates[b];
                    ZSS_SetVoiceFlags(Voice(0), ZSS_VF_FREQUENCY);
                }
                if (mixing) {
                    ZSS_Mixer().State->BlockFrames = frames[b];
                    ZSS_MixUpdateVoices();
                } else {
                    ZSS_MixAdvanceVoices(frames[b]);
                }
            }
            if (!mixing) ZSS_MixSettleVoices();
            const Landing landing{Mix(0).Position, Mix(0).PositionFraction & 0xFFFF,
                                  (Voice(0).Flags & ZSS_VF_ACTIVE) != 0};
            ZSS_MixerDone();
            return landing;
        };
        const Landing mixed = run(true);
        const Landing passed = run(false);
        ASSERT_EQ(passed.Plays, mixed.Plays);
        if (!mixed.Plays) continue;
        ASSERT_EQ(passed.Position, mixed.Position);
        ASSERT_EQ(passed.Fraction, mixed.Fraction);
    }
}
