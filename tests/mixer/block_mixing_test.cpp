/*
 * Plays short samples through the mixer one block at a time and compares the mix buffer with
 * hand-worked or separately computed values. Most tests start a mixer with a rate, a block length
 * and a format, play a sample on a voice, then read blocks, so voice and mixer state carries over
 * from one block to the next. Tests that loop over cases end the mixer after each pass, before the
 * next start. The last test mixes random voices and checks them against a slow model that steps
 * one frame at a time and takes its steps and volumes from the mixer's own voices.
 */
#include <algorithm>
#include <memory>
#include <random>

#include "core/engine.h"
#include "tests/mixer/mixer_fixture.h"

// Mono buffer values of 8-bit points (16-bit points with `wide`) at volume 64.
static std::vector<int32_t> Scaled(std::initializer_list<int> points, bool wide = false) {
    std::vector<int32_t> values;
    // An 8-bit point is first widened by 256, so both widths share one scale: 10 becomes 10 * 256
    // * 64 = 163840, while a 16-bit 100 becomes 100 * 64 = 6400.
    for (int p : points) values.push_back(p * (wide ? 1 : 256) * 64);
    return values;
}

TEST_F(MixerTest, ZeroHertzHoldsOnePoint) {
    Start(44100, 5, kMono16);
    TestSample s({10, 20, 30, 40}, false, ZSS_SMP_LOOP, 0, 4);
    // Starts at offset 2, so a step of 0 repeats the point 30, in the second block as well as the
    // first.
    Play(0, s, 0, 64, 128, 2);
    EXPECT_EQ(MonoBlock(), Scaled({30, 30, 30, 30, 30}));
    EXPECT_EQ(MonoBlock(), Scaled({30, 30, 30, 30, 30}));
}

TEST_F(MixerTest, FractionalStepsTakeTheNearestLowerPoint) {
    Start(4, 9, kMono16);  // 3 Hz over 4 Hz: steps of 0.75
    TestSample s({0, 1, 2, 3, 4, 5, 6, 7, 8}, false);
    Play(0, s, 3);
    // The positions are 0, 0.75, 1.5, 2.25, 3, 3.75, 4.5, 5.25 and 6, each cut down to its whole
    // point.
    EXPECT_EQ(MonoBlock(), Scaled({0, 0, 1, 2, 3, 3, 4, 5, 6}));
    EXPECT_EQ(Mix(0).Position, 6u);
    // After the ninth frame the voice has already stepped on to 6.75, and 0.75 * 65536 is 0xC000.
    EXPECT_EQ(Mix(0).PositionFraction, 0xC000u);
}

// The part of a step that goes past the loop end is dropped: the loop restarts at its start.
TEST_F(MixerTest, LoopRestartsAtItsStartWithoutTheOvershoot) {
    Start(1000, 8, kMono16);
    TestSample s({0, 1, 2, 3, 4, 5, 6, 7}, false, ZSS_SMP_LOOP, 4, 8);
    Play(0, s, 3000);
    // From 6 a step of 3 reaches 9, past the end at 8, so the voice goes to 4 and not to 5; 4 + 3
    // gives 7, and 10 goes back to 4 again.
    EXPECT_EQ(MonoBlock(), Scaled({0, 3, 6, 4, 7, 4, 7, 4}));
    EXPECT_EQ(Mix(0).EndByte, 8u);
    EXPECT_EQ(Voice(0).Flags, ZSS_VF_ACTIVE);

    // Loop bounds are in bytes: 4 and 12 are points 2 and 6 of a 16-bit sample.
    TestSample wide({0, 100, 200, 300, 400, 500}, true, ZSS_SMP_LOOP, 4, 12);
    Play(0, wide, 2500);  // 2.5 points a frame
    // Only whole points are dropped at the loop end, the fraction stays. 5 + 2.5 = 7.5 restarts at
    // 2.5, which plays 200, and the next step lands on 5.0, which plays 500; with the fraction
    // cleared it would be 4.5 and play 400.
    EXPECT_EQ(MonoBlock(), Scaled({0, 200, 500, 200, 500, 200, 500, 200}, true));
    EXPECT_EQ(Mix(0).EndByte, 12u);
}

// FT2's rules carry the overshoot into the loop, under the system's it is dropped.
TEST_F(MixerTest, LoopOvershootUnderBothRules) {
    struct Case {
        uint64_t Rules;
        std::vector<int32_t> Narrow, Wide;
    };
    const Case cases[] = {
        {0, Scaled({0, 3, 6, 4, 7, 4, 7, 4}), Scaled({0, 200, 500, 200, 500, 200, 500, 200}, true)},
        {ZSS_FT2_LOOP_OVERSHOOT, Scaled({0, 3, 6, 5, 4, 7, 6, 5}), Scaled({0, 200, 500, 300, 200, 400, 300, 500}, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rules);
        ZSS_PlayRules().Active = c.Rules;
        Start(1000, 8, kMono16);
        TestSample s({0, 1, 2, 3, 4, 5, 6, 7}, false, ZSS_SMP_LOOP, 4, 8);
        Play(0, s, 3000);
        // With the overshoot kept, 9 lies 1 past the end and becomes 5, then 5 + 3 = 8 becomes
        // exactly 4.
        EXPECT_EQ(MonoBlock(), c.Narrow);
        TestSample wide({0, 100, 200, 300, 400, 500}, true, ZSS_SMP_LOOP, 4, 12);
        Play(0, wide, 2500);  // 2.5 points a frame over a loop of 4 points
        EXPECT_EQ(MonoBlock(), c.Wide);
        // A step longer than the loop goes round it more than once.
        TestSample tiny({0, 1, 2, 3, 4}, false, ZSS_SMP_LOOP, 2, 4);
        Play(0, tiny, 5000);
        // The loop holds points 2 and 3. With the overshoot kept, 5 folds to 3, then 3 + 5 = 8
        // folds by two lengths and more to 2; without it each step ends at 2.
        EXPECT_EQ(MonoBlock(), c.Rules ? Scaled({0, 3, 2, 3, 2, 3, 2, 3}) : Scaled({0, 2, 2, 2, 2, 2, 2, 2}));
        ZSS_MixerDone();
    }
}

// A start past the loop's end: the system's rules play on into the loop, FT2's leave the voice silent.
TEST_F(MixerTest, StartPastTheLoopEndUnderBothRules) {
    for (uint64_t rules : {uint64_t{0}, uint64_t{ZSS_FT2_OFFSET_PAST_LOOP_SILENT}}) {
        SCOPED_TRACE(rules);
        ZSS_PlayRules().Active = rules;
        Start(1000, 4, kMono16);
        TestSample s({0, 1, 2, 3, 4, 5, 6, 7}, false, ZSS_SMP_LOOP, 2, 4);
        Play(0, s, 1000, 64, 128, 5);  // past the loop, within the data
        // Point 5 itself is still heard under the system's rules; the loop end is tested only
        // after the step to 6, which then goes to 2.
        EXPECT_EQ(MonoBlock(), rules ? Scaled({0, 0, 0, 0}) : Scaled({5, 2, 3, 2}));
        EXPECT_EQ((Voice(0).Flags & ZSS_VF_ACTIVE) != 0, rules == 0);
        Play(0, s, 1000, 64, 128, 9);  // past the data
        // An offset with no data behind it begins at the loop start instead, so 2 is the first
        // point heard.
        EXPECT_EQ(MonoBlock(), rules ? Scaled({0, 0, 0, 0}) : Scaled({2, 3, 2, 3}));
        TestSample pingpong({0, 1, 2, 3, 4, 5, 6, 7}, false, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 2, 5);
        Play(0, pingpong, 1000, 64, 128, 4);  // inside the loop: played under both
        EXPECT_EQ(MonoBlock(), Scaled({4, 5, 4, 3}));
        ZSS_MixerDone();
    }
}

TEST_F(MixerTest, SampleEndingInsideABlockLeavesTheRestSilent) {
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        Start(1000, 8, kMono16);
        TestSample s({1, 2, 3, 4, 5}, wide);
        TestSample other({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, false, ZSS_SMP_LOOP, 0, 10);
        Play(0, s, 1000);
        Play(1, other, 0, 0);  // a playing voice at volume 0 adds nothing
        EXPECT_EQ(MonoBlock(), Scaled({1, 2, 3, 4, 5, 0, 0, 0}, wide));
        // Reaching the end clears the voice's flags without a stop request, and the position rests
        // at the sample's length in points, also for 16-bit data.
        EXPECT_EQ(Voice(0).Flags, 0u);
        EXPECT_EQ(Mix(0).Position, 5u);
        EXPECT_EQ(Voice(1).Flags, ZSS_VF_ACTIVE);
        EXPECT_EQ(MonoBlock(), Scaled({0, 0, 0, 0, 0, 0, 0, 0}));
        ZSS_MixerDone();
    }
}

TEST_F(MixerTest, ChangesReachTheOutputAtBlockBoundariesOnly) {
    Start(1000, 4, kStereo16);
    TestSample s(std::vector<int>(64, 100), false, ZSS_SMP_LOOP, 0, 64);
    Play(0, s, 1000, 64, 255);
    ZSS_MixUpdateVoices();
    for (uint32_t f = 0; f < 4; ++f) {
        // Volume 64 with panning 255 gives factors of 256 and 1 for the first and second sample of
        // a frame.
        EXPECT_EQ(Buffer(2 * f), 100 * 256 * 256);
        EXPECT_EQ(Buffer(2 * f + 1), 100 * 256 * 1);
    }
    // Values written without their request bit wait for it.
    Voice(0).FinalVolume = 32;
    Voice(0).FinalPanning = 0;
    ZSS_MixUpdateVoices();
    EXPECT_EQ(Buffer(6), 100 * 256 * 256);
    // The panning bit alone brings in the new volume too: the second factor becomes 128, half of
    // what volume 64 would give.
    Voice(0).Flags |= ZSS_VF_PANNING;
    ZSS_MixUpdateVoices();
    for (uint32_t f = 0; f < 4; ++f) {
        EXPECT_EQ(Buffer(2 * f), 100 * 256 * 0);
        EXPECT_EQ(Buffer(2 * f + 1), 100 * 256 * 128);
    }
}

TEST_F(MixerTest, StopCutsAVoiceAndStartRestartsItInOneUpdate) {
    Start(1000, 3, kMono16);
    TestSample a({1, 2, 3, 4, 5, 6}, false);
    TestSample b({7, 8, 9}, false, ZSS_SMP_LOOP, 0, 3);
    Play(0, a, 1000);
    EXPECT_EQ(MonoBlock(), Scaled({1, 2, 3}));
    Play(0, b, 1000);
    EXPECT_EQ(MonoBlock(), Scaled({7, 8, 9}));
    Voice(0).Flags |= ZSS_VF_STOP;
    EXPECT_EQ(MonoBlock(), Scaled({0, 0, 0}));
    EXPECT_EQ(Voice(0).Flags, 0u);
}

// The plain rules, one frame at a time, as the fast paths must reproduce them.
struct ReferenceVoice {
    // The position counts points, not bytes, and the fraction is in 1/65536 of a point.
    uint32_t position = 0, fraction = 0;
    bool active = false;
};

static void ReferenceBlock(const ZSS_MixVoice& m, ReferenceVoice& r, std::vector<int32_t>& buffer,
                           uint32_t frames, bool stereo) {
    const ZSS_Sample& s = *m.PlaySample;
    const bool wide = s.Flags & ZSS_SMP_16BIT, loops = s.Flags & ZSS_SMP_LOOP;
    const uint64_t endByte = loops ? s.LoopEnd : s.Length;
    // A ping-pong sample is stepped forwards like any other loop, so its device data must already
    // hold the way back. That data is readable up to the record's loop end rather than its length.
    const uint64_t readable = ((s.Flags & ZSS_SMP_PINGPONG) ? s.LoopEnd : s.Length) / (wide ? 2 : 1);
    auto* d = reinterpret_cast<const uint8_t*>(s.DeviceData);
    for (uint32_t f = 0; f < frames; ++f) {
        // Guards the read below: a position outside the data fails the test instead of reading
        // past the buffer.
        ASSERT_LT(r.position, readable);
        int32_t p = wide ? static_cast<int16_t>(d[2 * r.position] | (d[2 * r.position + 1] << 8))
                         : static_cast<int8_t>(d[r.position]) * 256;
        if (stereo) {
            buffer[2 * f] += p * m.VolumeFirst;
            buffer[2 * f + 1] += p * m.VolumeSecond;
        } else {
            buffer[f] += p * m.MixVolume;
        }
        // The step follows the mixing, so a block's first frame plays the position left by the
        // block before. The carry out of the low 16 bits moves the position on by one more point.
        r.fraction += m.StepFraction;
        r.position += m.StepWhole + (r.fraction >> 16);
        r.fraction &= 0xFFFF;
        if (uint64_t{r.position} * (wide ? 2 : 1) >= endByte) {
            if (!loops) {
                // Returning here leaves the remaining frames without this voice's share, and the
                // fraction keeps its last value, which the caller compares too.
                r.position = s.Length / (wide ? 2 : 1);
                r.active = false;
                return;
            }
            r.position = s.LoopStart / (wide ? 2 : 1);
        }
    }
}

TEST_F(MixerTest, BlocksMatchThePlainPerFrameRules) {
    // The fixed seed repeats the same trials on every run, so a traced trial number leads back to
    // its failure.
    std::mt19937 random(8363);
    auto below = [&](uint32_t n) { return n == 0 ? 0u : static_cast<uint32_t>(random() % n); };
    constexpr uint32_t kVoices = 4;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const uint32_t rates[] = {5000, 22050, 44100};
        const uint32_t rate = rates[below(3)];
        const uint32_t frames = 1 + below(300);
        const bool stereo = below(2);
        Start(rate, frames, stereo ? kStereo16 : kMono16);
        ZSS_Voices().Active = kVoices;

        // Voices point to their sample records, so each one is held by pointer and keeps its
        // address while the vector grows.
        std::vector<std::unique_ptr<TestSample>> samples;
        ReferenceVoice reference[kVoices];
        for (uint32_t i = 0; i < kVoices; ++i) {
            const bool wide = below(2);
            const uint32_t points = 1 + below(200), size = wide ? 2 : 1;
            std::vector<int> data(points);
            for (int& p : data) p = wide ? static_cast<int>(below(65536)) - 32768 : static_cast<int>(below(256)) - 128;
            const uint32_t kind = below(3);  // none, forward loop, ping-pong
            // The end lies between one point past the start and the sample's end: with 10 points
            // and a start of 4, from 5 to 10. No loop is empty.
            uint32_t loopStart = below(points), loopEnd = loopStart + 1 + below(points - loopStart);
            uint8_t flags = kind == 0 ? 0 : kind == 1 ? ZSS_SMP_LOOP : ZSS_SMP_LOOP | ZSS_SMP_PINGPONG;
            if (kind == 0) loopStart = loopEnd = 0;
            samples.push_back(std::make_unique<TestSample>(data, wide, flags, loopStart * size, loopEnd * size));
            ASSERT_TRUE(ZSS_MixLoadSample(&samples.back()->record));

            // Start offsets within the points played, or beyond the sample where a loop takes over.
            const uint32_t played = kind == 2 ? std::min(points, 2 * loopEnd - loopStart) : points;
            const uint32_t offset = (kind != 0 && below(4) == 0) ? points + below(5) : below(played);
            // Whole and quarter steps land exactly on loop and sample ends.
            const uint32_t frequencies[] = {below(rate), rate + below(3 * rate), below(200000), 0,
                                            rate,        2 * rate,               rate / 2,      rate / 4 * 3};
            // Set before the start and copied into the model right after it, so the comparison
            // also demands that starting a voice leaves its fraction alone.
            Mix(i).PositionFraction = below(2) ? 0 : below(65536);
            Play(i, *samples.back(), frequencies[below(8)], static_cast<uint8_t>(below(4) == 0 ? 0 : below(65)),
                 static_cast<uint8_t>(below(256)), offset);
            reference[i].fraction = Mix(i).PositionFraction;
            reference[i].active = true;
        }
        for (int block = 0; block < 4; ++block) {
            ZSS_MixUpdateVoices();
            // The model takes its start from the mixer after the first update, since an offset
            // beyond the sample is moved into the loop there.
            if (block == 0)
                for (uint32_t i = 0; i < kVoices; ++i) reference[i].position = Voice(i).StartOffset;
            std::vector<int32_t> expected(size_t{frames} * 2, 0);
            for (uint32_t i = 0; i < kVoices; ++i)
                if (reference[i].active) ReferenceBlock(Mix(i), reference[i], expected, frames, stereo);
            for (uint32_t v = 0; v < frames * (stereo ? 2 : 1); ++v) ASSERT_EQ(Buffer(v), expected[v]) << v;
            for (uint32_t i = 0; i < kVoices; ++i) {
                ASSERT_EQ(Mix(i).Position, reference[i].position);
                ASSERT_EQ(Mix(i).PositionFraction, reference[i].fraction);
                ASSERT_EQ((Voice(i).Flags & ZSS_VF_ACTIVE) != 0, reference[i].active);
                // A new rate now and then, taken over at the next block.
                if (below(3) == 0) {
                    // The model needs no change of its own: it reads the voice's step after the
                    // next update, which is when the new rate takes hold.
                    Voice(i).Frequency = below(4 * rate);
                    Voice(i).Flags |= ZSS_VF_FREQUENCY;
                }
            }
        }
        ZSS_MixerDone();
    }
}
