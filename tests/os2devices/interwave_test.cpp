// The GF1/Interwave device against the emulated kernel driver and the card under it.
#include <atomic>

#include "core/engine.h"
#include "core/rules.h"
#include "devices/os2/interwave.h"
#include "player/player.h"
#include "tests/os2devices/os2_fixture.h"

namespace {

TEST(Gf1Texts, VersionAndCardTypeNames) {
    const struct {
        uint16_t Version;
        const char* Text;
    } versions[] = {{112, " 1.12"}, {1020, "10.20"}, {5, "  . 5"}, {0, "  . 0"}, {9999, "99.99"}, {12345, "12345"}};
    // The expected texts equal the number right-aligned in four characters with a point before the
    // last two: 112 gives " 1.12" and 5 gives "  . 5". Five digits, as in 12345, come out without
    // a point.
    for (const auto& c : versions) {
        ZSS_Text text;
        Gf1VersionText(c.Version, text);
        EXPECT_EQ(text.View(), c.Text) << c.Version;
    }
    EXPECT_STREQ(Gf1CardTypeName(1), "PLAIN");
    // Type 10 has a text of its own, "?", which differs from the UNKNOWN given for 0 and 12.
    EXPECT_STREQ(Gf1CardTypeName(10), "?");
    EXPECT_STREQ(Gf1CardTypeName(11), "PNP");
    EXPECT_STREQ(Gf1CardTypeName(0), "UNKNOWN");
    EXPECT_STREQ(Gf1CardTypeName(12), "UNKNOWN");
}

TEST(Gf1Voices, ActiveVoicesAreLimitedTo14Through32) {
    // Counts below 14 are raised and counts above 32 lowered: 4 gives 14, 40 gives 32, and 20
    // passes unchanged.
    EXPECT_EQ(Gf1VoicesFor(4), 14);
    EXPECT_EQ(Gf1VoicesFor(14), 14);
    EXPECT_EQ(Gf1VoicesFor(20), 20);
    EXPECT_EQ(Gf1VoicesFor(40), 32);
}

class Gf1Test : public Os2Test {};

TEST_F(Gf1Test, RegistrationShowsTheDriversData) {
    // Card type 12 has no name, so the revision line reads UNKNOWN, and version 112 is shown as "
    // 1.12", whose leading blank explains the double space in the last line.
    InstallCard(512, 512, 12, 112);
    ZSS_RegisterGf1Device();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "DEV_INIT: Device - OS/2 GF1/Interwave Based Device Driver 0.1.0",
                           "DEV_INIT:        - Hardware Revision: UNKNOWN - DRAM Size: 512KB",
                           "DEV_INIT:        - Using Varnel Driver Version:  1.12"}));
    const ZSS_Device& d = ZSS_Gf1Device;
    EXPECT_TRUE(d.Available);
    EXPECT_EQ(d.Name.View(), "OS/2 GF1/Interwave Driver");
    EXPECT_EQ(d.Caps, 0x8A);
    EXPECT_EQ(d.MemorySize, 512u * 1024);
    EXPECT_EQ(d.MaxVoices, 32);
    // Registration gives the card back.
    EXPECT_FALSE(os2emu::Ultra1Snapshot().Claimed);
    EXPECT_EQ(os2emu::OpenHandles(), 0u);
    // Hard-error pop-ups are a process-wide setting in OS/2, so registration must leave them
    // enabled for the code that runs after it.
    EXPECT_TRUE(os2emu::HardErrorsEnabled());
}

TEST_F(Gf1Test, NoDriverOrNoMemoryMeansNoDevice) {
    ZSS_RegisterGf1Device();
    EXPECT_FALSE(ZSS_Gf1Device.Available);
    InstallCard(256, 0);
    ZSS_RegisterGf1Device();
    EXPECT_FALSE(ZSS_Gf1Device.Available);
    EXPECT_FALSE(Gf1Detect());
    EXPECT_FALSE(Gf1Init());
    const auto lines = Lines();
    // Each failed registration writes two lines, the device name and the failure. The direct calls
    // to Gf1Detect and Gf1Init fail without adding any.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "DEV_INIT:        - GF1/INTERWAVE DETECTION FAILED!");
    EXPECT_EQ(lines[3], "DEV_INIT:        - GF1/INTERWAVE DETECTION FAILED!");
}

class Gf1DeviceTest : public Os2Test {
protected:
    void SetUp() override {
        Os2Test::SetUp();
        InstallCard(256, 256);
        ZSS_RegisterGf1Device();
        ASSERT_TRUE(Gf1Init());
    }
    // The global voice state points into this fixture's Voices array, which dies with the test, so
    // the pointer and counts are cleared first. The play rules are reset too, or FT2 behaviour
    // would carry over to the next test.
    void TearDown() override {
        ZSS_Voices().Table = nullptr;
        ZSS_Voices().Active = 0;
        ZSS_PlayRules().Active = 0;
        Gf1Done();
        Os2Test::TearDown();
    }
    // The fixture's voice table with `active` voices, and the card's voice count for them.
    ZSS_Voice* UseVoices(uint16_t active) {
        // Setting the table and Gf1VoiceCount by hand lets a test call Gf1UpdateVoices directly,
        // with no player thread running.
        ZSS_Voices().Table = Voices;
        ZSS_Voices().Active = active;
        Gf1VoiceCount = Gf1VoicesFor(active);
        return Voices;
    }
    ZSS_Voice Voices[ZSS_MAX_VOICES] = {};
    static std::vector<uint8_t> Dram(uint32_t address, uint32_t count) {
        std::vector<uint8_t> bytes(count);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(machine::Gf1ReadDram(address, bytes.data(), count));
        return bytes;
    }
};

TEST_F(Gf1DeviceTest, A16BitSampleTakesOneBytePerPointWithTheFirstCleared) {
    TestSample eight(100, 0);
    TestSample wide(10000, ZSS_SMP_16BIT);
    ASSERT_TRUE(Gf1LoadSample(&eight.Record));
    ASSERT_TRUE(Gf1LoadSample(&wide.Record));
    // The count adds up the bytes the samples need, not the driver's rounding: 100 + 5000 = 5100,
    // although the second sample starts at 128.
    EXPECT_EQ(Gf1MemoryUsed, 100u + 5000u);
    EXPECT_EQ(eight.Record.DeviceData, 0u);
    // The driver hands memory out in multiples of 32.
    EXPECT_EQ(wide.Record.DeviceData, 128u);
    const auto a = Dram(0, 100);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], eight.Bytes[1]);
    EXPECT_EQ(a[99], eight.Bytes[99]);
    const auto b = Dram(128, 5000);
    EXPECT_EQ(b[0], 0);
    // Point i of a 16-bit sample is bytes 2i and 2i + 1, low byte first, and the card receives the
    // high one. Point 4999 therefore comes from byte 9999, the last of the 10000.
    for (uint32_t i : {1u, 2u, 2500u, 4999u}) EXPECT_EQ(b[i], wide.Bytes[2 * i + 1]) << i;
}

TEST_F(Gf1DeviceTest, TheLastByteOfCardMemoryStaysFree) {
    const uint32_t size = 256 * 1024;
    TestSample exact(size, 0);
    // 256 KB is 262144 bytes. A sample of exactly that size is refused and adds nothing to the
    // used count; one of 262143 is accepted.
    EXPECT_FALSE(Gf1LoadSample(&exact.Record));
    EXPECT_EQ(Gf1MemoryUsed, 0u);
    TestSample fits(size - 1, 0);
    EXPECT_TRUE(Gf1LoadSample(&fits.Record));
    // Uploads go in blocks of at most 64000 bytes.
    const os2emu::Ultra1State s = os2emu::Ultra1Snapshot();
    EXPECT_EQ(s.LargestWrite, 64000u);
    EXPECT_EQ(s.Writes, 5u);  // 4 x 64000 + 6143
    EXPECT_EQ(Dram(size - 2, 1)[0], fits.Bytes[size - 2]);
}

TEST_F(Gf1DeviceTest, VoiceStartsClampLoopsAndOffsets) {
    // Takes card address 0, so the samples under test lie at non-zero addresses and a missing base
    // address would show in the positions.
    TestSample first(64, 0);
    ASSERT_TRUE(Gf1LoadSample(&first.Record));
    // Loop bounds of 16-bit samples are in bytes and are halved to points. The card's loop end is
    // the last point played, so 800 becomes 799.
    TestSample looped(2000, ZSS_SMP_16BIT | ZSS_SMP_LOOP, 400, 1600);   // points 200..800
    TestSample overlong(100, ZSS_SMP_LOOP, 10, 300);                     // loop end past the sample
    TestSample plain(100, 0);
    ASSERT_TRUE(Gf1LoadSample(&looped.Record));
    ASSERT_TRUE(Gf1LoadSample(&overlong.Record));
    ASSERT_TRUE(Gf1LoadSample(&plain.Record));
    ZSS_Voice* voices = UseVoices(4);
    const struct {
        ZSS_Sample* Sample;
        uint32_t Offset;
        uint32_t Current, LoopStart, LoopEnd, OffsetAfter;
    } cases[] = {
        {&looped.Record, 100, 100, 200, 799, 100},
        {&looped.Record, 1000, 200, 200, 799, 200},  // beyond the end: restarts at the loop start
        {&overlong.Record, 5, 5, 10, 99, 5},         // loop end clamped to the last point
        {&plain.Record, 150, 150, 0, 99, 150},       // no loop: sent unchanged
    };
    for (uint16_t i = 0; i < std::size(cases); ++i) {
        ZSS_Voice& v = voices[i];
        v.Sample = cases[i].Sample;
        v.StartOffset = cases[i].Offset;
        v.Frequency = 8363;
        v.FinalVolume = 64;
        v.FinalPanning = 255;
        v.Flags = ZSS_VF_ACTIVE | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING;
    }
    Gf1UpdateVoices();
    const machine::Gf1State card = machine::Gf1Snapshot();
    for (uint16_t i = 0; i < std::size(cases); ++i) {
        const uint32_t a = static_cast<uint32_t>(cases[i].Sample->DeviceData);
        const machine::Gf1Voice& g = card.Synth.Voices[i];
        // Card positions carry nine fraction bits; the shift leaves the whole address, compared
        // with the sample's base plus the expected point.
        EXPECT_EQ(g.Current >> 9, a + cases[i].Current) << i;
        EXPECT_EQ(g.LoopStart >> 9, a + cases[i].LoopStart) << i;
        EXPECT_EQ(g.LoopEnd >> 9, a + cases[i].LoopEnd) << i;
        // The corrected offset is written back to the voice: 1000 becomes 200, while 150 in the
        // unlooped sample stays as it was.
        EXPECT_EQ(voices[i].StartOffset, cases[i].OffsetAfter) << i;
        EXPECT_EQ(g.Pan, 15) << i;
        // The update consumes its requests: start, volume, frequency and panning are cleared, and
        // only the active flag may remain.
        EXPECT_EQ(voices[i].Flags & ~ZSS_VF_ACTIVE, 0u) << i;
    }
    EXPECT_EQ(card.Synth.Voices[0].Control & 0x18, machine::GF1_LOOP);
    EXPECT_EQ(card.Synth.Voices[3].Control & 0x18, 0);
}

TEST_F(Gf1DeviceTest, PlayerVolumesReachTheCardAsTheDosDriverPutsThem) {
    TestSample s(1000, ZSS_SMP_LOOP, 0, 1000);
    ASSERT_TRUE(Gf1LoadSample(&s.Record));
    // UseVoices(4) raises the card's count to 14, so the update reaches all six cases below, not
    // just the first four.
    ZSS_Voice* voices = UseVoices(4);
    // The DOS driver's volume table at FinalVolume x 4; 0xF00 is the synthesizer's unity.
    const struct {
        uint8_t FinalVolume;
        // Card volumes are logarithmic: the top four bits are an exponent and the low eight a
        // fraction. Each halving takes off 0x100, so 64 down to 1 is six steps, 0xF00 to 0x900. 48
        // is 1.5 x 32 and so lies half a step above it, at 0xE80.
        uint16_t Card;
    } cases[] = {{64, 0xF00}, {48, 0xE80}, {32, 0xE00}, {16, 0xD00}, {1, 0x900}, {0, 0}};
    for (uint16_t i = 0; i < std::size(cases); ++i) {
        ZSS_Voice& v = voices[i];
        v.Sample = &s.Record;
        v.Frequency = 8363;
        v.FinalVolume = cases[i].FinalVolume;
        v.Flags = ZSS_VF_ACTIVE | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY;
    }
    Gf1UpdateVoices();
    machine::WaitUntil(machine::TimeNs() + 20'000'000);  // the ramps up end
    const machine::Gf1State card = machine::Gf1Snapshot();
    for (uint16_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(card.Synth.Voices[i].Volume, cases[i].Card) << int{cases[i].FinalVolume};
}

TEST_F(Gf1DeviceTest, ASampleTheCardRefusedNeverStartsAVoice) {
    TestSample first(64, ZSS_SMP_LOOP, 0, 64);
    TestSample filler(200000, 0);
    // 64 + 200000 bytes are already taken, so another 100000 would pass the 262144 on the card.
    TestSample refused(100000, ZSS_SMP_LOOP, 0, 100000);  // would fit an empty card
    ASSERT_TRUE(Gf1LoadSample(&first.Record));
    ASSERT_TRUE(Gf1LoadSample(&filler.Record));
    ASSERT_FALSE(Gf1LoadSample(&refused.Record));
    // Both records hold address 0, one because the sample really lies there and the other because
    // it was refused. The address alone cannot tell them apart, yet only the first voice may
    // start.
    ASSERT_EQ(first.Record.DeviceData, 0u);
    ASSERT_EQ(refused.Record.DeviceData, 0u);
    ZSS_Voice* voices = UseVoices(4);
    for (uint16_t i = 0; i < 2; ++i) {
        voices[i].Sample = i == 0 ? &first.Record : &refused.Record;
        voices[i].Frequency = 8363;
        voices[i].FinalVolume = 64;
        voices[i].Flags = ZSS_VF_ACTIVE | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY;
    }
    Gf1UpdateVoices();
    const machine::Gf1State card = machine::Gf1Snapshot();
    EXPECT_EQ(card.Synth.Voices[0].Control & machine::GF1_STOPPED, 0);  // the sample at card address 0 plays
    EXPECT_EQ(card.Synth.Voices[1].Control & machine::GF1_STOPPED, machine::GF1_STOPPED);
    // The driver sees a single start request, so the refused sample's voice was never started at
    // all, rather than started and then stopped.
    EXPECT_EQ(os2emu::Ultra1Snapshot().Requests[GF1_START_VOICE], 1u);
}

// A start at or past a looping sample's loop end: the card plays it under the system's rules and
// leaves the voice silent under FT2's, as the mixer does.
TEST_F(Gf1DeviceTest, AStartPastTheLoopEndUnderBothRules) {
    TestSample looped(1000, ZSS_SMP_LOOP, 200, 800);
    ASSERT_TRUE(Gf1LoadSample(&looped.Record));
    ZSS_Voice* voices = UseVoices(4);
    for (uint64_t rules : {uint64_t{0}, uint64_t{ZSS_FT2_OFFSET_PAST_LOOP_SILENT}}) {
        // The loop covers points 200 to 799. Offset 799 is the last one inside and plays under
        // both rules; 800 and 900 are the ones that differ.
        for (uint32_t offset : {799u, 800u, 900u}) {
            SCOPED_TRACE(testing::Message() << "rules " << rules << ", offset " << offset);
            ZSS_PlayRules().Active = rules;
            voices[0].Sample = &looped.Record;
            // Everything is set again on each round, because an update can change the offset and
            // clears the flags. ZSS_VF_STOP ends the voice left playing by the round before.
            voices[0].StartOffset = offset;
            voices[0].Frequency = 8363;
            voices[0].FinalVolume = 64;
            voices[0].Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY;
            Gf1UpdateVoices();
            const bool silent = rules != 0 && offset >= 800;
            EXPECT_EQ(machine::Gf1Snapshot().Synth.Voices[0].Control & machine::GF1_STOPPED, silent ? machine::GF1_STOPPED : 0);
            // A silenced voice also loses its active flag, so the player's table agrees with the
            // stopped card voice.
            EXPECT_EQ(voices[0].Flags & ZSS_VF_ACTIVE, silent ? 0u : ZSS_VF_ACTIVE);
        }
    }
}

// The player thread, and what it tells of the order of things.
static std::atomic<uint32_t> Calls{0};
// The start value ~0u means that the routine has not run yet, so it cannot be mistaken for a count
// of 0 waits. The player thread writes it and the test thread reads it, hence the atomic.
static std::atomic<uint32_t> WaitsAtFirstCall{~0u};
static void CountingRoutine() {
    // fetch_add returns the old value, so only the first call records how many timer waits the
    // driver had been asked for by then.
    if (Calls.fetch_add(1) == 0) WaitsAtFirstCall = os2emu::Ultra1Snapshot().Requests[GF1_WAIT_TIMER];
}

TEST_F(Gf1DeviceTest, ThePlayerThreadRunsTheRoutineBeforeItsFirstWait) {
    // The player thread waits for timer ticks that the clock delivers: let it run in fast time.
    machine::Stop();
    // The clock mode is changed between Stop and Start, while the machine is not running.
    machine::SelectMode(machine::ClockMode::Fast);
    machine::Start();
    // Reset before the start, since the player thread may call the routine before Gf1StartOutput
    // returns.
    Calls = 0;
    WaitsAtFirstCall = ~0u;
    ZSS_Voices().Active = 4;
    ASSERT_TRUE(Gf1StartOutput(CountingRoutine));
    const os2emu::ThreadInfo thread = os2emu::Thread(Gf1ThreadId);
    EXPECT_EQ(thread.PriorityClass, PRTYC_TIMECRITICAL);
    EXPECT_EQ(thread.PriorityDelta, 31);
    EXPECT_EQ(thread.StackSize, 8192u);
    machine::WaitUntil(machine::TimeNs() + 100'000'000);
    // Taken before the stop, which ends the timer. A count of 22 at the card's 320 microseconds
    // each gives the 7.04 ms tick, and the 4 active voices show as the card's minimum of 14.
    const os2emu::Ultra1State running = os2emu::Ultra1Snapshot();
    EXPECT_TRUE(running.OutputEnabled);
    EXPECT_TRUE(running.TimerRunning);
    EXPECT_EQ(running.TimerCount, 22);
    EXPECT_EQ(machine::Gf1Snapshot().Synth.ActiveVoices, 14u);
    ASSERT_TRUE(Gf1StopOutput(CountingRoutine));
    // No timer wait had been requested when the routine first ran, so the first tick's work is
    // done at once and not one period late.
    EXPECT_EQ(WaitsAtFirstCall.load(), 0u);
    EXPECT_EQ(ZSS_Player().TickStep, GF1_TICK_STEP);
    // The thread has ended and stopped the timer before the stop returned. 100 ms of 7.04 ms ticks
    // make 14 calls when the host keeps up; a slow host (a sanitizer build) may miss some.
    EXPECT_FALSE(os2emu::Ultra1Snapshot().TimerRunning);
    EXPECT_GE(Calls.load(), 2u);
    EXPECT_EQ(Lines().back(), "DEV_INIT: OS/2 GF1/Interwave Driver output stopped.");
    ZSS_Voices().Active = 0;
}

TEST_F(Gf1DeviceTest, AThreadThatCannotBeCreatedFailsTheStart) {
    // Arms a failure for the next thread creation only. The start must then return false, with the
    // error as the last line written.
    os2emu::FailNextThread();
    EXPECT_FALSE(Gf1StartOutput(CountingRoutine));
    EXPECT_EQ(Lines().back(), "DEV_FAIL: ERROR! Failed to start OS/2 GF1/Interwave Driver output!");
}

}  // namespace
