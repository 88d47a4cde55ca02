// Envelopes, fade-out and auto-vibrato, tick by tick, and the guards for envelopes that no valid
// file contains.
#include <gtest/gtest.h>

#include <vector>

#include "core/rules.h"
#include "core/voice.h"
#include "tests/core/voice_fixture.h"

namespace {

// Checks how envelopes, fade-out and auto-vibrato change a voice from one player tick to the next.
// Tests fill the envelopes of the first instrument, restart voice 0 with Sounding, and let Run
// call ZSS_UpdateEnvelopes and collect one voice field per tick. Sounding resets the envelope
// position, so one test can play several scenarios on the same voice, while ZSS_KeyOffVoice marks
// the release between two runs. The play rules are state outside the fixture, and tests that
// switch one on set it back to 0 at the end.
class EnvelopeTest : public VoiceTest {
protected:
    ZSS_Instrument& Ins = Instruments[0];
    ZSS_Envelope& VolumeEnv = Instruments[0].VolumeEnvelope;
    ZSS_Envelope& PanningEnv = Instruments[0].PanningEnvelope;

    // Runs `ticks` player ticks on voice 0 and collects one of its fields after each.
    template <typename Field>
    std::vector<int> Run(int ticks, Field field) {
        // A value is read after its tick, so the first entry belongs to the first update and a
        // second Run continues where the previous one stopped. The cast to int lets fields of
        // different widths share one kind of expected list.
        std::vector<int> out;
        for (int i = 0; i < ticks; ++i) {
            ZSS_UpdateEnvelopes();
            out.push_back(static_cast<int>(field(Voice(0))));
        }
        return out;
    }
    std::vector<int> Volumes(int ticks) {
        return Run(ticks, [](const ZSS_Voice& v) { return v.EnvelopeVolume; });
    }
    std::vector<int> Pannings(int ticks) {
        return Run(ticks, [](const ZSS_Voice& v) { return v.EnvelopePanning; });
    }
};

// A line from 64 to 0 over 10 ticks. The change is truncated, not the result: at tick 3 it is
// 64*3/10 = 19.2, cut to 19, which gives 45; at tick 2 it is 12.8, cut to 12, which gives 52.
const std::vector<int> Falling = {64, 58, 52, 45, 39, 32, 26, 20, 13, 7, 0, 0, 0};

TEST_F(EnvelopeTest, VolumeEnvelopeRunsToItsLastPoint) {
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 64}, {10, 0}});
    ZSS_Voice& v = Sounding(0);
    // Leaves a single flag set, so that the exact comparison after the tick shows which flag the
    // update itself raises.
    v.Flags = ZSS_VF_ACTIVE;
    ZSS_UpdateEnvelopes();
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_VOLUME);
    EXPECT_EQ(v.EnvelopeVolume, 64);
    // The first value was used up by the separate tick above, so the remaining twelve are compared
    // without it.
    std::vector<int> rest(Falling.begin() + 1, Falling.end());
    EXPECT_EQ(Volumes(12), rest);
    // The index stays on the last point once the envelope has run out and does not move past it.
    EXPECT_EQ(v.VolumeEnvelopePoint, 1);
    EXPECT_EQ(v.EnvelopePanning, 32);  // no panning envelope: the centre
}

TEST_F(EnvelopeTest, VolumeSustainHoldsUntilRelease) {
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    VolumeEnv.SustainPoint = 0;
    SetPoints(VolumeEnv, {{0, 64}, {10, 0}});
    Sounding(0);
    EXPECT_EQ(Volumes(5), std::vector<int>(5, 64));
    ZSS_KeyOffVoice(0);
    // The held position does not advance, so the first tick after the release still shows 64 and
    // the whole fall follows from there.
    EXPECT_EQ(Volumes(13), Falling);
}

TEST_F(EnvelopeTest, PanningSustainHoldsEvenAfterRelease) {
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 64}, {1, 64}});
    PanningEnv.Flags = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    PanningEnv.SustainPoint = 1;
    SetPoints(PanningEnv, {{0, 0}, {4, 32}, {8, 64}});
    ZSS_Voice& v = Sounding(0);
    v.Flags = ZSS_VF_ACTIVE;
    // The value climbs by 8 a tick and reaches the sustain point at tick 4. Without the hold it
    // would go on to 40 at the next tick; unlike the volume envelope, it stays at 32 after the key
    // is released.
    EXPECT_EQ(Pannings(6), (std::vector<int>{0, 8, 16, 24, 32, 32}));
    EXPECT_TRUE(v.Flags & ZSS_VF_PANNING);
    ZSS_KeyOffVoice(0);
    EXPECT_EQ(Pannings(4), std::vector<int>(4, 32));
}

TEST_F(EnvelopeTest, LoopNeverShowsItsEndPoint) {
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    SetPoints(VolumeEnv, {{0, 64}, {4, 32}, {8, 0}});
    VolumeEnv.LoopStartPoint = 0;
    VolumeEnv.LoopEndPoint = 2;
    VolumeEnv.SustainPoint = 1;  // its flag is off, but the index still counts for the loop rule
    Sounding(0);
    // Eight ticks make one round. The value 0 at tick 8 is not shown, because reaching the loop
    // end puts the position back on the start point in the same tick.
    const std::vector<int> cycle = {64, 56, 48, 40, 32, 24, 16, 8};
    std::vector<int> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), cycle.begin(), cycle.end());
    EXPECT_EQ(Volumes(24), expected);
}

TEST_F(EnvelopeTest, LoopEndOnTheSustainIndexNeverLoops) {
    SetPoints(VolumeEnv, {{0, 64}, {4, 32}, {8, 0}});
    VolumeEnv.LoopStartPoint = 0;
    VolumeEnv.LoopEndPoint = 1;
    VolumeEnv.SustainPoint = 1;
    // With both indices on point 1 the position runs through tick 4, where a loop would return to
    // 64, and goes on to the last point.
    const std::vector<int> through = {64, 56, 48, 40, 32, 24, 16, 8, 0, 0, 0};

    SCOPED_TRACE("sustain flag off");
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    Sounding(0);
    EXPECT_EQ(Volumes(11), through);

    SCOPED_TRACE("sustain flag on, released while held");
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP | ZSS_ENV_SUSTAIN;
    Sounding(0);
    EXPECT_EQ(Volumes(8), (std::vector<int>{64, 56, 48, 40, 32, 32, 32, 32}));
    ZSS_KeyOffVoice(0);
    // The release ends the hold but does not bring the loop back: after one more 32 the envelope
    // runs down to 0.
    EXPECT_EQ(Volumes(6), (std::vector<int>{32, 24, 16, 8, 0, 0}));
}

// FT2's loop ending on the sustain point loops while the key is held and runs on after the
// release; without the sustain flag it loops whatever the index.
TEST_F(EnvelopeTest, Ft2sLoopEndOnTheSustainPointLoopsWhileHeld) {
    ZSS_PlayRules().Active = ZSS_FT2_ENVELOPE_LOOP_AT_SUSTAIN;
    SetPoints(VolumeEnv, {{0, 64}, {4, 32}, {8, 0}});
    VolumeEnv.LoopStartPoint = 0;
    VolumeEnv.LoopEndPoint = 1;
    VolumeEnv.SustainPoint = 1;
    // Point 1 lies at tick 4, so a round has four values and 32 is not among them; ten ticks are
    // two rounds and a half.
    const std::vector<int> loop = {64, 56, 48, 40, 64, 56, 48, 40, 64, 56};

    SCOPED_TRACE("sustain flag off");
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    Sounding(0);
    EXPECT_EQ(Volumes(10), loop);
    ZSS_KeyOffVoice(0);
    // The run before ended on 56, so this one goes on with 48 and 40 and wraps to 64: without the
    // sustain flag the release makes no difference.
    EXPECT_EQ(Volumes(4), (std::vector<int>{48, 40, 64, 56}));

    SCOPED_TRACE("sustain flag on, released in the loop");
    VolumeEnv.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP | ZSS_ENV_SUSTAIN;
    Sounding(0);
    EXPECT_EQ(Volumes(10), loop);
    ZSS_KeyOffVoice(0);
    // The round in progress is finished, but at tick 4 the position now passes the loop end,
    // showing 32 and then the rest of the envelope.
    EXPECT_EQ(Volumes(8), (std::vector<int>{48, 40, 32, 24, 16, 8, 0, 0}));
    // The rule would otherwise stay on for whatever runs next. EXPECT checks do not leave the test
    // on failure, so this line is reached even when one of them fails.
    ZSS_PlayRules().Active = 0;
}

// FT2's panning envelope passes its sustain point when the key is released before it gets there;
// once it has held there, it stays.
TEST_F(EnvelopeTest, Ft2sPanningSustainHoldsOnlyWhenReachedBeforeTheRelease) {
    ZSS_PlayRules().Active = ZSS_FT2_PANNING_SUSTAIN_RELEASE;
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 64}, {1, 64}});
    PanningEnv.Flags = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    PanningEnv.SustainPoint = 1;
    SetPoints(PanningEnv, {{0, 0}, {4, 32}, {8, 64}});

    SCOPED_TRACE("released before the sustain point");
    Sounding(0);
    EXPECT_EQ(Pannings(2), (std::vector<int>{0, 8}));
    ZSS_KeyOffVoice(0);
    // Released at value 8, the envelope meets the sustain point at 32 without stopping and runs on
    // to 64.
    EXPECT_EQ(Pannings(9), (std::vector<int>{16, 24, 32, 40, 48, 56, 64, 64, 64}));

    SCOPED_TRACE("released after it");
    Sounding(0);
    EXPECT_EQ(Pannings(7), (std::vector<int>{0, 8, 16, 24, 32, 32, 32}));
    ZSS_KeyOffVoice(0);
    // The position was already held at the sustain point when the key was released, so the rule
    // does not free it.
    EXPECT_EQ(Pannings(6), std::vector<int>(6, 32));
    ZSS_PlayRules().Active = 0;
}

TEST_F(EnvelopeTest, FadeoutCountsDownToAStopRequest) {
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 64}});
    Ins.Fadeout = 4096;
    ZSS_Voice& v = Sounding(0);
    v.Flags = ZSS_VF_ACTIVE;
    EXPECT_EQ(Run(3, [](const ZSS_Voice& x) { return x.FadeoutVolume; }), std::vector<int>(3, 32768));
    ZSS_KeyOffVoice(0);
    // The first tick after the release already subtracts: 32768 - 4096 = 28672. After seven ticks
    // 4096 is left, and the eighth reaches 0 and raises the stop flag.
    EXPECT_EQ(Run(7, [](const ZSS_Voice& x) { return x.FadeoutVolume; }),
              (std::vector<int>{28672, 24576, 20480, 16384, 12288, 8192, 4096}));
    EXPECT_FALSE(v.Flags & ZSS_VF_STOP);
    ZSS_UpdateEnvelopes();
    EXPECT_EQ(v.FadeoutVolume, 0);
    EXPECT_TRUE(v.Flags & ZSS_VF_STOP);

    Ins.Fadeout = 0;
    Sounding(0);
    ZSS_KeyOffVoice(0);
    // The flag is still set from the fade above unless the restart cleared it. Removing it here
    // means that a set flag at the end could only come from the five updates.
    v.Flags &= ~ZSS_VF_STOP;
    EXPECT_EQ(Run(5, [](const ZSS_Voice& x) { return x.FadeoutVolume; }), std::vector<int>(5, 32768));
    EXPECT_FALSE(v.Flags & ZSS_VF_STOP);
}

TEST_F(EnvelopeTest, AutoVibratoFollowsTheSineAndItsSweep) {
    auto offsets = [](const ZSS_Voice& v) { return v.AutoVibratoOffset; };
    Ins.AutoVibratoDepth = 8;
    Ins.AutoVibratoRate = 64;
    Ins.AutoVibratoType = 0;  // the sine
    ZSS_Voice& v = Sounding(0);
    v.Flags = ZSS_VF_ACTIVE;
    // The offset is taken before the position advances, hence the leading 0. Rate 64 covers a
    // quarter of the wave per tick, so the pattern repeats after four ticks.
    EXPECT_EQ(Run(6, offsets), (std::vector<int>{0, -7, 0, 7, 0, -7}));
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_FREQUENCY);

    // Depth 64, rate 32 gives 0, -45, -63, -45, 0, 45, 63 at full depth; the sweep scales the first
    // four by 0/4 .. 3/4, truncating toward zero.
    Ins.AutoVibratoDepth = 64;
    Ins.AutoVibratoRate = 32;
    Ins.AutoVibratoSweep = 4;
    Sounding(0);
    // Worked out: -45*1/4 = -11.25 gives -11, -63*2/4 = -31.5 gives -31, and -45*3/4 = -33.75
    // gives -33. From the fifth tick on the depth is full.
    EXPECT_EQ(Run(7, offsets), (std::vector<int>{0, -11, -31, -33, 0, 45, 63}));
    // The counter stops at the sweep length although seven ticks have passed.
    EXPECT_EQ(v.AutoVibratoSweepCount, 4);

    // Depth 0 leaves the offset as it stands.
    Ins.AutoVibratoDepth = 0;
    v.Flags = ZSS_VF_ACTIVE;
    EXPECT_EQ(Run(2, offsets), (std::vector<int>{63, 63}));
    // With no depth the frequency flag is not raised either, so the voice is not marked for a
    // frequency change.
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE);
}

TEST_F(EnvelopeTest, SilentOrInstrumentlessVoicesAreNotAdvanced) {
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 64}, {10, 0}});
    Ins.Fadeout = 1000;
    Ins.AutoVibratoDepth = 8;
    Ins.AutoVibratoRate = 64;
    ZSS_Voice& v = Sounding(0);
    ZSS_KeyOffVoice(0);
    // The key-off comes first so that fade-out, envelope and vibrato would all have something to
    // do; clearing the active flag is then the one reason for them to stand still.
    v.Flags = ZSS_VF_RELEASED;  // the device found it silent
    const ZSS_Voice before = v;
    ZSS_UpdateEnvelopes();
    EXPECT_EQ(v.FadeoutVolume, before.FadeoutVolume);
    EXPECT_EQ(v.VolumeEnvelopeTick, before.VolumeEnvelopeTick);
    EXPECT_EQ(v.AutoVibratoPosition, before.AutoVibratoPosition);
    EXPECT_EQ(v.Flags, ZSS_VF_RELEASED);

    ZSS_Voice& w = Voice(1);
    w.Flags = ZSS_VF_ACTIVE | ZSS_VF_RELEASED;  // active but never given an instrument
    ZSS_UpdateEnvelopes();
    EXPECT_EQ(w.Flags, ZSS_VF_ACTIVE | ZSS_VF_RELEASED);
}

TEST_F(EnvelopeTest, EnvelopesNoValidFileContains) {
    struct Case {
        const char* Title;
        std::vector<std::pair<uint16_t, uint16_t>> Points;
        uint8_t Count;  // PointCount as stored, may disagree with the points
        uint8_t Flags, Sustain, LoopStart, LoopEnd;
        uint8_t StartPoint;  // the voice's point index when the tick starts
        std::vector<int> Values;
    };
    const uint8_t on = ZSS_ENV_ON, loop = ZSS_ENV_ON | ZSS_ENV_LOOP, sus = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    // Zero-length segments are crossed within one tick: {0,64}, {0,32}, {4,0} starts at 32 and
    // then falls by 8. The loop cases put the sustain index at 9, since a loop ending on the
    // sustain index would not loop at all and would hide what they test.
    const Case cases[] = {
        {"switched on without points: counts as off", {}, 0, on, 0, 0, 0, 0, {64, 64, 64}},
        {"points at the same tick: the value jumps", {{0, 64}, {0, 32}, {4, 0}}, 3, on, 0, 0, 0, 0,
         {32, 24, 16, 8, 0, 0}},
        {"zero-length segments in a row", {{0, 10}, {0, 20}, {0, 30}, {2, 50}}, 4, on, 0, 0, 0, 0, {30, 40, 50, 50}},
        {"zero-length segment at the end", {{0, 64}, {2, 32}, {2, 16}}, 3, on, 0, 0, 0, 0, {64, 48, 16, 16}},
        {"sustain on a zero-length segment still holds", {{0, 64}, {0, 32}, {4, 0}}, 3, sus, 0, 0, 0, 0,
         {64, 64, 64}},
        {"loop of zero-length segments ends", {{0, 10}, {0, 20}, {0, 30}}, 3, loop, 9, 0, 2, 0, {30, 30}},
        {"loop of zero-length segments is passed through", {{0, 10}, {0, 20}, {0, 30}, {4, 0}}, 4, loop, 9, 0, 2,
         0, {30, 23, 15, 8, 0}},
        {"loop start past the points: no loop", {{0, 64}, {2, 0}}, 2, loop, 9, 7, 1, 0, {64, 32, 0, 0}},
        {"loop end past the points: no loop", {{0, 64}, {2, 0}}, 2, loop, 9, 0, 5, 0, {64, 32, 0, 0}},
        {"sustain past the points: no hold", {{0, 64}, {2, 0}}, 2, sus, 5, 0, 0, 0, {64, 32, 0, 0}},
        {"point count past the table: twelve points", {}, 40, on, 0, 0, 0, 0, {0, 1, 2}},
        {"point index past the points: the last point", {{0, 64}, {2, 20}}, 2, on, 0, 0, 0, 200, {20, 20}},
        {"values past a byte keep their low 8 bits", {{0, 0x140}, {1, 0x140}}, 2, on, 0, 0, 0, 0, {0x40, 0x40}},
        {"falling tick positions count their distance", {{4, 0}, {0, 40}}, 2, on, 0, 0, 0, 0, {0, 10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Clears points and indices of the previous case, which would otherwise show through in
        // cases that set fewer of them.
        VolumeEnv = ZSS_Envelope{};
        for (std::size_t i = 0; i < c.Points.size(); ++i) VolumeEnv.Points[i] = {c.Points[i].first, c.Points[i].second};
        // Gives all slots the value of their own index, so a stored count of 40 still has known
        // points to run over.
        if (c.Count > ZSS_MAX_ENVELOPE_POINTS)
            for (uint16_t i = 0; i < ZSS_MAX_ENVELOPE_POINTS; ++i) VolumeEnv.Points[i] = {i, i};
        VolumeEnv.PointCount = c.Count;
        VolumeEnv.Flags = c.Flags;
        VolumeEnv.SustainPoint = c.Sustain;
        VolumeEnv.LoopStartPoint = c.LoopStart;
        VolumeEnv.LoopEndPoint = c.LoopEnd;
        ZSS_Voice& v = Sounding(0);
        // Has to follow Sounding, which resets the envelope position and would undo an
        // out-of-range index set earlier.
        v.VolumeEnvelopePoint = c.StartPoint;
        EXPECT_EQ(Volumes(static_cast<int>(c.Values.size())), c.Values);
        uint32_t count = c.Count < ZSS_MAX_ENVELOPE_POINTS ? c.Count : ZSS_MAX_ENVELOPE_POINTS;
        // With no points there is no valid index to compare against, so the bound is checked only
        // for a usable count.
        if (count > 0) {
            EXPECT_LT(v.VolumeEnvelopePoint, count);
        }
    }

    // Full 16-bit values deep into a long segment: the interpolation must not overflow.
    VolumeEnv = ZSS_Envelope{};
    VolumeEnv.Flags = ZSS_ENV_ON;
    SetPoints(VolumeEnv, {{0, 0}, {65535, 65535}});
    // The product 65535*65534 is 4294770690, too large for a signed 32-bit integer. The results
    // 65534 and 65535 keep their low bytes, 254 and 255.
    Sounding(0).VolumeEnvelopeTick = 65534;
    EXPECT_EQ(Volumes(2), (std::vector<int>{254, 255}));
}

}  // namespace
