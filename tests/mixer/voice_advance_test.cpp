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
