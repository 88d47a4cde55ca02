/*
 * Checks how the mixer takes over requests from the voice layer. A test sets fields and request
 * bits on a Voice, runs ZSS_MixUpdateVoices, and then reads the resulting step, weights and
 * position from the Mix entry of the same index. Handled request bits are cleared from the voice's
 * flags, while ZSS_VF_ACTIVE stays only if the voice still plays. Start has to come first, since
 * the output rate it sets enters into the step.
 */
#include "core/engine.h"
#include "tests/mixer/mixer_fixture.h"

TEST_F(MixerTest, FrequencyBecomesA16Dot16Step) {
    struct Case {
        uint32_t frequency, rate, whole, fraction;
    };
    // The step is frequency * 65536 / rate, cut rather than rounded: 100000 / 44100 gives 2 whole
    // points and 11800 * 65536 / 44100 = 17535.7, kept as 17535.
    const Case cases[] = {
        {8363, 44100, 0, 12428}, {44100, 44100, 1, 0},       {0, 44100, 0, 0},
        {22050, 44100, 0, 32768}, {100000, 44100, 2, 17535}, {65535, 1, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        Start(c.rate, 4, kMono16);
        Voice(0).Flags = ZSS_VF_ACTIVE | ZSS_VF_FREQUENCY;
        Voice(0).Frequency = c.frequency;
        ZSS_MixUpdateVoices();
        EXPECT_EQ(Mix(0).PlayFrequency, c.frequency);
        EXPECT_EQ(Mix(0).StepWhole, c.whole);
        EXPECT_EQ(Mix(0).StepFraction, c.fraction);
        EXPECT_EQ(Voice(0).Flags, ZSS_VF_ACTIVE);
        ZSS_MixerDone();
    }
}

TEST_F(MixerTest, VolumeAndPanningBecomeStereoWeights) {
    struct Case {
        uint8_t volume, panning;
        uint16_t first, second;
    };
    // First is (panning + 1) * volume / 64 and second (256 - panning) * volume / 64, both cut:
    // volume 32 at panning 128 gives 64.5 and 64, so 64 and 64.
    const Case cases[] = {
        {64, 255, 256, 1}, {64, 128, 129, 128}, {64, 0, 1, 256}, {32, 128, 64, 64}, {1, 0, 0, 4}, {0, 200, 0, 0},
    };
    Start(44100, 4, kStereo16);
    // Either request alone must bring over both volume and panning, because each weight depends on
    // the two together.
    for (uint32_t flag : {ZSS_VF_VOLUME, ZSS_VF_PANNING}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int{c.volume} << "/" << int{c.panning});
            Voice(0).Flags = ZSS_VF_ACTIVE | flag;
            Voice(0).FinalVolume = c.volume;
            Voice(0).FinalPanning = c.panning;
            ZSS_MixUpdateVoices();
            EXPECT_EQ(Mix(0).MixVolume, c.volume);
            EXPECT_EQ(Mix(0).MixPanning, c.panning);
            EXPECT_EQ(Mix(0).VolumeFirst, c.first);
            EXPECT_EQ(Mix(0).VolumeSecond, c.second);
            EXPECT_EQ(Voice(0).Flags, ZSS_VF_ACTIVE);
        }
    }
}

// FT2's pan law: each side weighs 256 x the square root of its share, so panning p and 256 - p
// are mirror images; the system's linear weights p + 1 and 256 - p mirror p and 255 - p instead.
TEST_F(MixerTest, Ft2sPanLawWeighsEachSideByTheSquareRootOfItsShare) {
    struct Case {
        uint64_t Rules;
        uint8_t Volume, Panning;
        uint16_t First, Second;
    };
    // The square-root weights are rounded, not cut: volume 32 at panning 64 gives 256 * sqrt(192 /
    // 256) / 2 = 110.85 for the second side, expected as 111.
    const Case cases[] = {
        {0, 64, 1, 2, 255},   {0, 64, 255, 256, 1},  {ZSS_FT2_PAN_LAW, 64, 1, 16, 255},
        {ZSS_FT2_PAN_LAW, 64, 255, 255, 16},        {ZSS_FT2_PAN_LAW, 64, 128, 181, 181},
        {ZSS_FT2_PAN_LAW, 64, 0, 0, 256},           {ZSS_FT2_PAN_LAW, 32, 64, 64, 111},
    };
    Start(44100, 4, kStereo16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rules << ": " << int{c.Volume} << "/" << int{c.Panning});
        ZSS_PlayRules().Active = c.Rules;
        Voice(0).Flags = ZSS_VF_ACTIVE | ZSS_VF_PANNING;
        Voice(0).FinalVolume = c.Volume;
        Voice(0).FinalPanning = c.Panning;
        ZSS_MixUpdateVoices();
        EXPECT_EQ(Mix(0).VolumeFirst, c.First);
        EXPECT_EQ(Mix(0).VolumeSecond, c.Second);
    }
    ZSS_PlayRules().Active = ZSS_FT2_PAN_LAW;
    // Starts at 1 because the mirror of panning 0 would be 256, which does not fit in the 8-bit
    // field.
    for (uint32_t p = 1; p < 256; ++p) {
        Voice(0).Flags = Voice(1).Flags = ZSS_VF_ACTIVE | ZSS_VF_PANNING;
        Voice(0).FinalVolume = Voice(1).FinalVolume = 64;
        Voice(0).FinalPanning = static_cast<uint8_t>(p);
        Voice(1).FinalPanning = static_cast<uint8_t>(256 - p);
        ZSS_MixUpdateVoices();
        ASSERT_EQ(Mix(0).VolumeFirst, Mix(1).VolumeSecond) << p;
        ASSERT_EQ(Mix(0).VolumeSecond, Mix(1).VolumeFirst) << p;
    }
}

// Requests are looked at only on an active voice, and the voice layer's own bits stay.
TEST_F(MixerTest, RequestsAreTakenOnlyFromActiveVoices) {
    Start(44100, 4, kMono16);
    TestSample s({1, 2, 3, 4, 5, 6, 7, 8}, false);
    Play(0, s, 44100);
    Voice(0).Flags &= ~ZSS_VF_ACTIVE;  // requests without the active bit
    Voice(1).Flags = ZSS_VF_ACTIVE | ZSS_VF_RELEASED;
    Voice(1).FinalVolume = 64;  // changed without its request bit
    Play(2, s, 44100);
    Voice(2).Flags |= ZSS_VF_RELEASED;
    Play(3, s, 44100);
    Voice(3).Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_RELEASED;  // stop alone
    // Only voices 0 to 2 are visited by the first update, so the stop on voice 3 and the start on
    // voice 4 must wait.
    ZSS_Voices().Active = 3;
    Play(3 + 1, s, 44100);  // beyond the active voices

    ZSS_MixUpdateVoices();
    EXPECT_EQ(Voice(0).Flags, ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING);
    EXPECT_EQ(Mix(0).PlaySample, nullptr);
    EXPECT_EQ(Voice(1).Flags, ZSS_VF_ACTIVE | ZSS_VF_RELEASED);
    EXPECT_EQ(Mix(1).MixVolume, 0u);
    EXPECT_EQ(Voice(2).Flags, ZSS_VF_ACTIVE | ZSS_VF_RELEASED);
    EXPECT_EQ(Mix(2).PlaySample, &s.record);
    EXPECT_NE(Voice(4).Flags & ZSS_VF_START, 0u);

    ZSS_Voices().Active = 4;
    ZSS_MixUpdateVoices();
    // Once voice 3 is within the count, its stop clears the active bit along with the request and
    // leaves the released bit alone.
    EXPECT_EQ(Voice(3).Flags, ZSS_VF_RELEASED);
}

TEST_F(MixerTest, StartWithoutPointsLeavesTheVoiceSilent) {
    Start(44100, 4, kMono16);
    TestSample empty({}, false);
    Play(0, empty, 44100, 40);
    // Copies the pending requests too, so voice 1 differs from voice 0 only in having no sample
    // instead of an empty one.
    Voice(1) = Voice(0);
    Voice(1).Sample = nullptr;
    ZSS_MixUpdateVoices();
    for (uint32_t i : {0u, 1u}) {
        EXPECT_EQ(Voice(i).Flags, 0u);
        EXPECT_EQ(Mix(i).MixVolume, 40u);  // the other requests are still taken
    }
    EXPECT_EQ(Mix(0).PlaySample, &empty.record);
    EXPECT_EQ(Mix(1).PlaySample, nullptr);
    EXPECT_EQ(MonoBlock(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(MixerTest, StartOffsetBeyondALoopingSampleRestartsAtTheLoop) {
    struct Case {
        uint32_t offset, position;
    };
    // Offsets count points, and the sample has 500. An offset at or past that goes to the loop
    // start and is not wrapped by the loop length: 600 gives 100, not 200. Offset 499 is still
    // inside and is kept.
    const Case cases[] = {{600, 100}, {500, 100}, {499, 499}, {400, 400}, {0, 0}};
    Start(44100, 1, kMono16);
    TestSample s(std::vector<int>(500, 7), true, ZSS_SMP_LOOP, 200, 1000);  // 1000 bytes, loop from point 100
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        Mix(0).PositionFraction = 0x1234;
        // Frequency 0 makes the step zero, so the position read after the update is still the one
        // the start chose.
        Play(0, s, 0, 64, 128, c.offset);
        ZSS_MixUpdateVoices();
        // The corrected offset is also written back to the voice.
        EXPECT_EQ(Voice(0).StartOffset, c.position);
        EXPECT_EQ(Mix(0).Position, c.position);
        EXPECT_EQ(Mix(0).PositionFraction, 0x1234u);  // kept across a start
        EXPECT_EQ(Voice(0).Flags, ZSS_VF_ACTIVE);
    }
}

TEST_F(MixerTest, StartOffsetBeyondASampleWithoutLoopEndsItAtOnce) {
    Start(44100, 4, kMono16);
    for (bool wide : {false, true}) {
        TestSample s(std::vector<int>(6, 100), wide);
        // Offset 6 is exactly the length and 9 lies past it. For the 16-bit sample 9 would still
        // be inside its 12 bytes, so this also shows that offsets are compared in points.
        Play(0, s, 44100, 64, 128, 6 + wide * 3);
        EXPECT_EQ(MonoBlock(), (std::vector<int32_t>{0, 0, 0, 0}));
        EXPECT_EQ(Voice(0).Flags, 0u);
        // Without a loop the requested offset stays as given, while the mixer's position is held
        // to the sample's 6 points.
        EXPECT_EQ(Voice(0).StartOffset, 6u + wide * 3);
        EXPECT_EQ(Mix(0).Position, 6u);
    }
}
