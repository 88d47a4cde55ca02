#include "core/engine.h"
#include "tests/dosdevices/gus_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "core/rules.h"
#include "player/player.h"

namespace {
class GusVoiceTest : public GusTest {
protected:
    void SetUp() override {
        GusTest::SetUp();
        PlugAndInit();
        ZSS_Voices().Active = 4;
        ASSERT_TRUE(ZSS_GusStart(ZSS_GusUpdateVoices));
    }
    void TearDown() override {
        ZSS_GusStop(ZSS_GusUpdateVoices);
        GusTest::TearDown();
    }
    // A note start on voice 0, as the voice layer leaves it.
    void StartNote(ZSS_Sample* sample, uint32_t offset = 0, uint8_t volume = 64) {
        ZSS_Voice& v = Voices[0];
        v.Sample = sample;
        v.StartOffset = offset;
        v.Frequency = 8363;
        v.FinalVolume = volume;
        v.FinalPanning = 128;
        v.Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING;
        ZSS_GusUpdateVoices();
    }
};
}  // namespace

TEST_F(GusVoiceTest, ANoteStartProgramsAddressesFrequencyPanAndRampsUp) {
    TestSample first(500, 0);
    TestSample looped(1000, ZSS_SMP_LOOP, 200, 800);
    ASSERT_TRUE(ZSS_GusLoadSample(&first.Record));
    ASSERT_TRUE(ZSS_GusLoadSample(&looped.Record));
    StartNote(&looped.Record, 100);
    EXPECT_EQ(Voices[0].Flags, ZSS_VF_ACTIVE);
    machine::Gf1Voice v = CardVoice(0);
    EXPECT_EQ(v.Control & 0x1B, machine::GF1_LOOP);  // running, forward loop
    EXPECT_EQ(v.LoopStart, (500u + 200) << 9);
    EXPECT_EQ(v.LoopEnd, (500u + 799) << 9);
    EXPECT_EQ(v.Current >> 9, 600u);
    EXPECT_EQ(v.FrequencyControl, 194);  // 8363 Hz at 44100
    EXPECT_EQ(v.Pan, 8);
    EXPECT_EQ(v.RampStart, 0x04);  // from the stop's ramp floor 0x040 up to volume 64
    EXPECT_EQ(v.RampEnd, 0xF0);
    EXPECT_EQ(v.VolumeControl & 0x43, 0);
    RunFor(20'000'000);
    v = CardVoice(0);
    EXPECT_EQ(v.Volume, 0xF00);
    EXPECT_EQ(v.Control & machine::GF1_STOPPED, 0);  // still looping
    EXPECT_GE(v.Current >> 9, 700u);
}

TEST_F(GusVoiceTest, AStartOffsetBeyondALoopingSampleRestartsAtTheLoopStart) {
    TestSample wide(2000, ZSS_SMP_16BIT | ZSS_SMP_PINGPONG, 400, 1600);
    ASSERT_TRUE(ZSS_GusLoadSample(&wide.Record));
    StartNote(&wide.Record, 1000);  // points: 1000 points in card memory, 1000 > 999
    EXPECT_EQ(Voices[0].StartOffset, 200u);
    machine::Gf1Voice v = CardVoice(0);
    EXPECT_EQ(v.Current >> 9, 200u);
    EXPECT_EQ(v.LoopStart >> 9, 200u);
    EXPECT_EQ(v.LoopEnd >> 9, 799u);
    EXPECT_EQ(v.Control & 0x18, machine::GF1_BIDIRECTIONAL);
}

TEST_F(GusVoiceTest, SmallVolumeStepsAreWrittenAtOnceLargeOnesRamp) {
    TestSample s(1000, ZSS_SMP_LOOP, 0, 1000);
    ASSERT_TRUE(ZSS_GusLoadSample(&s.Record));
    StartNote(&s.Record);
    RunFor(20'000'000);
    ASSERT_EQ(CardVoice(0).Volume, 0xF00);

    Voices[0].FinalVolume = 63;
    Voices[0].Flags |= ZSS_VF_VOLUME;
    ZSS_GusUpdateVoices();
    machine::Gf1Voice v = CardVoice(0);
    EXPECT_EQ(v.Volume, 0xEF8);
    EXPECT_EQ(v.VolumeControl & machine::GF1_STOPPED, machine::GF1_STOPPED);

    Voices[0].FinalVolume = 0;
    Voices[0].Flags |= ZSS_VF_VOLUME;
    ZSS_GusUpdateVoices();
    v = CardVoice(0);
    EXPECT_EQ(v.RampStart, 0x04);
    EXPECT_EQ(v.RampEnd, 0xEF);
    EXPECT_EQ(v.VolumeControl & 0x43, machine::GF1_DECREASING);
    RunFor(20'000'000);
    EXPECT_EQ(CardVoice(0).Volume, 0x040);
}

TEST_F(GusVoiceTest, AStopFadesOutWithinTheUpdateEvenWhileMachineTimeStandsStill) {
    TestSample s(1000, ZSS_SMP_LOOP, 0, 1000);
    ASSERT_TRUE(ZSS_GusLoadSample(&s.Record));
    StartNote(&s.Record);
    RunFor(20'000'000);
    const uint64_t before = machine::TimeNs();
    Voices[0].Flags |= ZSS_VF_STOP;
    ZSS_GusUpdateVoices();  // pass 2 polls the ramp until it ends
    EXPECT_EQ(machine::TimeNs(), before);
    machine::Gf1Voice v = CardVoice(0);
    EXPECT_EQ(v.Volume, 0x040);
    EXPECT_EQ(v.Control & machine::GF1_STOPPED, machine::GF1_STOPPED);
    // Active with no change bit: left alone, even though the card stopped it.
    EXPECT_EQ(Voices[0].Flags, ZSS_VF_ACTIVE);
}

TEST_F(GusVoiceTest, TheEndOfASampleWithoutLoopClearsTheActiveFlag) {
    TestSample s(441, 0);
    ASSERT_TRUE(ZSS_GusLoadSample(&s.Record));
    StartNote(&s.Record);
    Voices[0].Frequency = 44100;  // one point per frame: 10 ms of sound
    Voices[0].Flags |= ZSS_VF_FREQUENCY;
    ZSS_GusUpdateVoices();
    EXPECT_EQ(CardVoice(0).FrequencyControl, 1024);
    EXPECT_TRUE(Voices[0].Flags & ZSS_VF_ACTIVE);
    RunFor(15'000'000);
    EXPECT_EQ(CardVoice(0).Control & machine::GF1_STOPPED, machine::GF1_STOPPED);
    Voices[0].Flags |= ZSS_VF_PANNING;
    ZSS_GusUpdateVoices();
    EXPECT_EQ(Voices[0].Flags, 0u);
}

TEST_F(GusVoiceTest, ARefusedSampleStartsNothing) {
    TestSample fits(1000, ZSS_SMP_LOOP, 0, 1000), huge(2 * 1024 * 1024, ZSS_SMP_LOOP, 0, 1000);
    ASSERT_TRUE(ZSS_GusLoadSample(&fits.Record));
    ASSERT_FALSE(ZSS_GusLoadSample(&huge.Record));
    StartNote(&huge.Record);
    EXPECT_EQ(CardVoice(0).Control & machine::GF1_STOPPED, machine::GF1_STOPPED);
    EXPECT_EQ(Voices[0].Flags, 0u);
}

// A start at or past a looping sample's loop end: the card plays it under the system's rules and
// leaves the voice silent under FT2's, as the mixer does.
TEST_F(GusVoiceTest, AStartPastTheLoopEndUnderBothRules) {
    TestSample looped(1000, ZSS_SMP_LOOP, 200, 800);
    ASSERT_TRUE(ZSS_GusLoadSample(&looped.Record));
    for (uint64_t rules : {uint64_t{0}, uint64_t{ZSS_FT2_OFFSET_PAST_LOOP_SILENT}}) {
        SCOPED_TRACE(rules);
        ZSS_PlayRules().Active = rules;
        for (uint32_t offset : {800u, 900u}) {
            StartNote(&looped.Record, offset);
            EXPECT_EQ(CardVoice(0).Control & machine::GF1_STOPPED, rules ? machine::GF1_STOPPED : 0);
            EXPECT_EQ(Voices[0].Flags & ZSS_VF_ACTIVE, rules ? 0u : ZSS_VF_ACTIVE);
        }
        StartNote(&looped.Record, 799);  // the loop's last point plays under both
        EXPECT_EQ(CardVoice(0).Control & machine::GF1_STOPPED, 0);
    }
    ZSS_PlayRules().Active = 0;
}

TEST_F(GusVoiceTest, TheCardPlaysToItsSinkAtItsOutputRate) {
    TestSample s(64, ZSS_SMP_LOOP, 0, 64);
    for (uint32_t i = 0; i < 64; ++i) s.Bytes[i] = i < 32 ? 100 : static_cast<uint8_t>(-100);
    ASSERT_TRUE(ZSS_GusLoadSample(&s.Record));
    StartNote(&s.Record);
    RunFor(200'000'000);
    machine::Gf1Flush();
    EXPECT_EQ(GusSound.Format.Rate, 44100u);
    // A tenth of a second from well after the note's start, each frame with the next one (the
    // sink has had whole blocks of the 200 ms, not every frame of them).
    const std::vector<int16_t> frames = GusSound.Points16();
    constexpr size_t from = 4000, window = 4410;
    ASSERT_GE(frames.size(), 2 * (from + window + 1));
    // A square of 64 points at 8363 points a second: about 130 Hz, panned to the centre.
    uint32_t crossings = 0;
    int32_t peakFirst = 0, peakSecond = 0;
    for (size_t f = from; f < from + window; ++f) {
        const int16_t a = frames[2 * f], b = frames[2 * f + 2];
        if ((a < 0) != (b < 0)) ++crossings;
        peakFirst = std::max<int32_t>(peakFirst, a);
        peakSecond = std::max<int32_t>(peakSecond, frames[2 * f + 1]);
    }
    EXPECT_NEAR(crossings / 2.0 / 0.1, 8363.0 / 64, 12);
    EXPECT_NEAR(peakFirst, 100 * 256 * 8 / 15, 400);
    EXPECT_NEAR(peakSecond, 100 * 256 * 7 / 15, 400);
}

namespace {
using GusVoiceTestAccess = std::function<void(ZSS_Sample*)>;

// A square of 64 points on voice 0, looping, loaded and started.
struct SoundingVoice {
    TestSample Sample{64, ZSS_SMP_LOOP, 0, 64};
    bool Start(GusVoiceTestAccess start) {
        for (uint32_t i = 0; i < 64; ++i) Sample.Bytes[i] = i < 32 ? 100 : static_cast<uint8_t>(-100);
        if (!ZSS_GusLoadSample(&Sample.Record)) return false;
        start(&Sample.Record);
        return true;
    }
};

// The loudest point of the recording between two times.
int32_t PeakBetween(const std::vector<int16_t>& points, double from, double to) {
    int32_t peak = 0;
    for (size_t i = static_cast<size_t>(from * 44100) * 2; i < static_cast<size_t>(to * 44100) * 2 && i < points.size(); ++i)
        peak = std::max<int32_t>(peak, std::abs(points[i]));
    return peak;
}
}  // namespace

// A program that sets another voice count while it plays (fewer voices, a higher rate) keeps one
// recording at its first rate, the second part converted to it.
TEST_F(GusVoiceTest, AChangeOfTheVoiceCountKeepsTheRecording) {
    GusSound = CardSound{};
    SoundingVoice voice;
    ASSERT_TRUE(voice.Start([this](ZSS_Sample* s) { StartNote(s); }));
    RunFor(1'000'000'000);
    ZSS_GusWrite8(ZSS_GusRegister::ActiveVoices, static_cast<uint8_t>(ZSS_GUS_VOICES_BASE + 31));
    ASSERT_EQ(machine::Gf1Snapshot().OutputRate, 617400u / 32);
    RunFor(1'000'000'000);
    machine::Gf1Flush();
    EXPECT_EQ(GusSound.Opens, 1u);
    EXPECT_EQ(GusSound.Format.Rate, 44100u);
    const std::vector<int16_t> points = GusSound.Points16();
    EXPECT_NEAR(static_cast<double>(points.size()) / 2, 2 * 44100.0, 441);
    EXPECT_GT(PeakBetween(points, 0.1, 0.9), 1000);
    EXPECT_GT(PeakBetween(points, 1.1, 1.9), 1000);
}

// The driver's stop resets the card: what it played up to then is all in the recording.
TEST_F(GusVoiceTest, AStopKeepsEverythingPlayedBeforeIt) {
    GusSound = CardSound{};
    SoundingVoice voice;
    ASSERT_TRUE(voice.Start([this](ZSS_Sample* s) { StartNote(s); }));
    RunFor(105'000'000);
    ZSS_GusStop(ZSS_GusUpdateVoices);
    RunFor(50'000'000);
    machine::Gf1Flush();
    EXPECT_EQ(GusSound.Opens, 1u);
    EXPECT_NEAR(static_cast<double>(GusSound.Points16().size()) / 2, 0.105 * 44100, 2);
}
