/*
 * Checks the silent output device: what registering it records and prints, how start and stop set
 * up and release the mixer and a timer slot, and how long a sample lasts on it. The fixture
 * captures console text and empties it after registration, so a test sees just the lines it
 * causes. The duration test hands the driver a periodic routine that mixes through the driver's
 * own table and notes in a shared record when voice 0 goes inactive. That record has to be reset
 * before each start, because its zero fields mark the first call.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "devices/dos/nosound.h"
#include "mixer/mixer.h"
#include "platform/console/console.h"
#include "tests/support/dos_fixture.h"

namespace {
class NoSoundTest : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        ZSS_ConsoleCapture(&Output);
        ZSS_RegisterNoSoundDevice();
        Output.clear();
    }
    // Capture ends first, since Output dies with the fixture. The mixer is still ready here just
    // when a test broke off between start and stop.
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        if (ZSS_Mixer().Ready) ZSS_MixerDone();
        DosTest::TearDown();
    }
    std::string Output;
};

void Nothing() {}

// One voice of the table, watched by the test's periodic routine.
struct Playback {
    uint32_t Blocks = 0;        // blocks mixed while the voice was still active
    uint64_t FirstCallNs = 0;
    uint64_t EndNs = 0;
};
// Global because a timer routine takes no arguments.
Playback Watch;

void MixAndWatch() {
    if (Watch.Blocks == 0 && Watch.FirstCallNs == 0) Watch.FirstCallNs = machine::TimeNs();
    // Read before the update, which may clear the flag: the block in which the voice ends still
    // counts, and the time of its call becomes EndNs.
    bool wasActive = ZSS_Voices().Table[0].Flags & ZSS_VF_ACTIVE;
    ZSS_NoSoundOps.UpdateVoices();
    if (!wasActive) return;
    ++Watch.Blocks;
    if (!(ZSS_Voices().Table[0].Flags & ZSS_VF_ACTIVE)) Watch.EndNs = machine::TimeNs();
}
}  // namespace

TEST_F(NoSoundTest, RegistrationAnnouncesTheDriverAndFillsTheRecord) {
    ZSS_RegisterNoSoundDevice();
    EXPECT_EQ(Output, "DEV_INIT: Device - No Sound Device Driver (Mixed mode) 0.8.5\n");
    const ZSS_Device& d = ZSS_NoSoundDevice;
    EXPECT_EQ(d.Ops, &ZSS_NoSoundOps);
    EXPECT_TRUE(d.Available);
    EXPECT_EQ(d.Name.View(), "No Sound (Mixed mode)");
    EXPECT_TRUE(d.Revision.Empty());
    EXPECT_EQ(d.Caps, 0x56);
    EXPECT_EQ(d.MixFrequency, 44100);
    EXPECT_EQ(d.MaxVoices, 256);
    EXPECT_EQ(d.BasePort + d.Irq + d.Dma1 + d.Dma2 + d.MemorySize, 0u);
    EXPECT_TRUE(d.Ops->Detect() && d.Ops->Init() && d.Ops->Done() && d.Ops->Reserved(0xDEADBEEF));
    EXPECT_EQ(d.Ops->LoadSample, ZSS_MixLoadSample);
    EXPECT_EQ(d.Ops->FreeSample, ZSS_MixFreeSample);
    EXPECT_EQ(d.Ops->UpdateVoices, ZSS_MixUpdateVoices);
}

TEST_F(NoSoundTest, StartMixesAt5000HzFiftyTimesASecondAndStopReleasesEverything) {
    // Zeroed so that the value checked below must come from the start itself.
    ZSS_Player().TickStep = 0;
    ASSERT_TRUE(ZSS_NoSoundStart(Nothing));
    EXPECT_EQ(Output, "DEV_INIT: Starting No Sound (Mixed mode) output...\n");
    EXPECT_EQ(ZSS_Player().TickStep, 23863u);
    ASSERT_TRUE(ZSS_Mixer().Ready);
    EXPECT_EQ(ZSS_Mixer().State->MixRate, 5000u);
    // 5000 Hz over 50 calls a second gives 100 frames a block; 23863 is the PIT's 1193182 Hz over
    // 50, rounded down.
    EXPECT_EQ(ZSS_Mixer().State->BlockFrames, 100u);
    EXPECT_EQ(ZSS_Mixer().State->OutputSelector, 0);
    EXPECT_EQ(ZSS_Mixer().State->OutputAddress, reinterpret_cast<uintptr_t>(ZSS_Mixer().State->MixBuffer));
    EXPECT_EQ(ZSS_TimerSlots[0].Routine, Nothing);
    EXPECT_EQ(ZSS_TimerSlots[0].Period, 23863u);
    Output.clear();
    EXPECT_TRUE(ZSS_NoSoundStop(Nothing));
    EXPECT_EQ(Output, "DEV_INIT: No Sound (Mixed mode) output stopped.\n");
    EXPECT_FALSE(ZSS_Mixer().Ready);
    EXPECT_FALSE(ZSS_TimerHooked);
}

TEST_F(NoSoundTest, StopWithoutStartPrintsItsLineAndFails) {
    EXPECT_FALSE(ZSS_NoSoundStop(Nothing));
    EXPECT_EQ(Output, "DEV_INIT: No Sound (Mixed mode) output stopped.\n");
}

TEST_F(NoSoundTest, StartWithoutAFreeTimerSlotFailsAndReleasesTheMixer) {
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(ZSS_InstallTimer(Nothing, 30000));
    EXPECT_FALSE(ZSS_NoSoundStart(Nothing));
    EXPECT_EQ(Output, "DEV_FAIL: ERROR! Failed to start No Sound (Mixed mode) output!\n");
    EXPECT_FALSE(ZSS_Mixer().Ready);
    // The same routine was installed eight times, so removal repeats until it reports failure.
    while (ZSS_RemoveTimer(Nothing)) {
    }
}

TEST_F(NoSoundTest, ASampleWithoutLoopEndsAfterItsLengthOverItsRate) {
    struct Case {
        uint32_t Points;
        uint32_t Frequency;
    };
    // At 5000 Hz output these step 1, about 1.67 and 8.82 points a frame: a whole step and two
    // fractional ones, each lasting about half a second.
    for (Case c : {Case{2500, 5000}, Case{4000, 8363}, Case{22050, 44100}}) {
        std::vector<uint8_t> data(c.Points, 0x40);
        ZSS_Sample sample{};
        sample.Length = c.Points;
        sample.Data = data.data();
        ASSERT_TRUE(ZSS_MixLoadSample(&sample));
        ZSS_Voices().Table = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
        ZSS_Voices().Active = 1;
        ZSS_Voice& v = ZSS_Voices().Table[0];
        v.Sample = &sample;
        v.Frequency = c.Frequency;
        v.FinalVolume = 64;
        v.FinalPanning = 128;
        v.Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING;
        Watch = Playback{};

        ASSERT_TRUE(ZSS_NoSoundStart(MixAndWatch));
        machine::WaitUntil(machine::TimeNs() + 2 * uint64_t{1000000000});
        ASSERT_TRUE(ZSS_NoSoundStop(MixAndWatch));

        double expected = static_cast<double>(c.Points) / c.Frequency;
        ASSERT_NE(Watch.EndNs, 0u) << c.Points;
        // Each block stands for 1/50 s and the voice ends inside its last one; a step rounded
        // down to 1/65536 point may need one block more.
        EXPECT_NEAR(Watch.Blocks / 50.0, expected, 0.025) << c.Points;
        // EndNs is when the last block was mixed, so that block's own 0.02 s is added: 2500 points
        // at 5000 Hz fill 25 blocks, the last one called at 0.48 s, which gives 0.5 s.
        EXPECT_NEAR(static_cast<double>(Watch.EndNs - Watch.FirstCallNs) / 1e9 + 0.02, expected, 0.025) << c.Points;
        std::free(ZSS_Voices().Table);
        ZSS_Voices().Table = nullptr;
        ZSS_Voices().Active = 0;
        ZSS_MixFreeSample(&sample);
    }
}
