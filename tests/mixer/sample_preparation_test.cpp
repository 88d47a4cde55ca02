/*
 * Checks how ZSS_MixLoadSample prepares a sample record for playing and how ZSS_MixFreeSample puts
 * it back. Forward and unlooped samples play straight from their own data, while a ping-pong loop
 * is written out as a longer forward loop in a separate buffer, with LoopEnd moved to match. The
 * tests load a record, compare the points found through DeviceData, and check the fields again
 * after a release. The last test runs such a loop through the mixer itself.
 */
#include <numeric>

#include "core/rules.h"
#include "tests/mixer/mixer_fixture.h"

static std::vector<int> Ramp(int count, int scale = 1) {
    std::vector<int> points(count);
    for (int i = 0; i < count; ++i) points[i] = i * scale;
    return points;
}

// Counts in points, while LoopEnd is in bytes, so callers with 16-bit samples must halve it first.
static std::vector<int> PlayedPoints(const ZSS_Sample& s, uint32_t count) {
    std::vector<int> points;
    auto* data = reinterpret_cast<const uint8_t*>(s.DeviceData);
    for (uint32_t i = 0; i < count; ++i) {
        // 16-bit points are joined low byte first and the cast restores the sign: bytes 0x9C, 0xFF
        // give 0xFF9C, which is -100.
        if (s.Flags & ZSS_SMP_16BIT)
            points.push_back(static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
        else
            points.push_back(static_cast<int8_t>(data[i]));
    }
    return points;
}

TEST(MixSample, ForwardSamplesPlayFromTheirOwnData) {
    for (uint8_t flags : {uint8_t{0}, ZSS_SMP_LOOP}) {
        TestSample s(Ramp(10), false, flags, 2, 6);
        EXPECT_TRUE(ZSS_MixLoadSample(&s.record));
        EXPECT_EQ(s.record.DeviceData, reinterpret_cast<uintptr_t>(s.record.Data));
        EXPECT_TRUE(ZSS_MixFreeSample(&s.record));
        EXPECT_EQ(s.record.DeviceData, reinterpret_cast<uintptr_t>(s.record.Data));
        EXPECT_EQ(s.record.LoopEnd, 6u);
    }
}

TEST(MixSample, PingPongLoopIsUnrolledAndRestored) {
    struct Case {
        bool wide;
        uint32_t loopStart, loopEnd;  // bytes
        std::vector<int> expected;
    };
    const std::vector<int> e8 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 13, 12, 11};
    const std::vector<int> e16 = {0, -100, -200, -300, -400, -500, -600, -500, -400};
    const Case cases[] = {
        {false, 10, 14, e8},
        {true, 6, 12, e16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wide ? "16-bit" : "8-bit");
        TestSample s(c.wide ? Ramp(10, -100) : Ramp(20), c.wide, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG,
                     c.loopStart, c.loopEnd);
        ASSERT_TRUE(ZSS_MixLoadSample(&s.record));
        uint32_t pointSize = c.wide ? 2 : 1;
        // The way back adds one more loop length: 10 to 14 gives 2 * 14 - 10 = 18 bytes, the
        // points up to 14 and then 13, 12, 11. Point 10 is not stored again, because the jump to
        // the loop start plays it.
        EXPECT_EQ(s.record.LoopEnd, 2 * c.loopEnd - c.loopStart);
        EXPECT_EQ(PlayedPoints(s.record, s.record.LoopEnd / pointSize), c.expected);
        EXPECT_NE(s.record.DeviceData, reinterpret_cast<uintptr_t>(s.record.Data));

        EXPECT_TRUE(ZSS_MixFreeSample(&s.record));
        EXPECT_EQ(s.record.LoopEnd, c.loopEnd);
        // Unlike a forward sample, whose DeviceData stays on its own data, an unrolled one is left
        // with no device data at all.
        EXPECT_EQ(s.record.DeviceData, 0u);
        EXPECT_FALSE(ZSS_MixFreeSample(&s.record));  // nothing left to release
    }
}

// FT2's turn mirrors the position: the way back starts at the loop's last point and ends at its
// first, never reading the point after the loop, whose value here (99) would be heard otherwise.
TEST(MixSample, Ft2sPingPongTurnPlaysEachEndTwice) {
    struct Case {
        uint64_t Rules;
        std::vector<int> Expected;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99, 13, 12, 11}},
        {ZSS_FT2_PINGPONG_MIRRORS, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 12, 11, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rules);
        ZSS_PlayRules().Active = c.Rules;
        std::vector<int> points = Ramp(20);
        points[14] = 99;
        TestSample s(points, false, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 10, 14);
        ASSERT_TRUE(ZSS_MixLoadSample(&s.record));
        EXPECT_EQ(PlayedPoints(s.record, s.record.LoopEnd), c.Expected);
        EXPECT_TRUE(ZSS_MixFreeSample(&s.record));
        EXPECT_EQ(s.record.LoopEnd, 14u);
    }
    ZSS_PlayRules().Active = 0;
}

// A loop that ends with the data has no point at its turn: the loop's last point stands in.
TEST(MixSample, PingPongLoopAtTheEndOfTheDataRepeatsItsLastPoint) {
    // The unrolled end is 2 * 10 - 6 = 14. Point 10 does not exist, so 9 fills the turn and is
    // then played again on the way back: three 9s in a row.
    TestSample narrow(Ramp(10), false, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 6, 10);
    ASSERT_TRUE(ZSS_MixLoadSample(&narrow.record));
    EXPECT_EQ(PlayedPoints(narrow.record, 14), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 8, 7}));

    TestSample wide(Ramp(5, 1000), true, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 4, 10);
    ASSERT_TRUE(ZSS_MixLoadSample(&wide.record));
    EXPECT_EQ(PlayedPoints(wide.record, 8), (std::vector<int>{0, 1000, 2000, 3000, 4000, 4000, 4000, 3000}));
}

TEST(MixSample, PingPongLoopOutsideTheDataIsRefused) {
    // In turn: an end past the 10 bytes of data, an empty loop, and an end before its start. A
    // refusal must leave LoopEnd as it was.
    const uint32_t loops[][2] = {{4, 12}, {6, 6}, {8, 4}};
    for (const auto& loop : loops) {
        TestSample s(Ramp(10), false, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, loop[0], loop[1]);
        EXPECT_FALSE(ZSS_MixLoadSample(&s.record));
        EXPECT_EQ(s.record.DeviceData, 0u);
        EXPECT_EQ(s.record.LoopEnd, loop[1]);
    }
}

// Played forwards over the unrolled range, each turning point is heard once per cycle.
TEST_F(MixerTest, PingPongLoopPlaysForwardsAndBackwards) {
    // Output rate and sample frequency are equal, so each frame steps exactly one point.
    Start(8000, 30, kMono16);
    TestSample s(Ramp(20), false, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 10, 14);
    Play(0, s, 8000);
    std::vector<int32_t> expected;
    for (int p : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13,
                  12, 11, 10, 11, 12, 13})
        expected.push_back(p * 256 * 64);
    EXPECT_EQ(MonoBlock(), expected);
}
