// The player on the Gravis Ultrasound keeps the timer's tempo with every voice busy: each
// periodic call fades out and restarts all the voices, so the voice update busy-waits for the
// card's ramps inside the timer interrupt, and still no interrupt, player tick or card frame
// may be lost or gained over minutes of machine time.
#include "core/engine.h"
#include "tests/dosdevices/gus_fixture.h"

#include "module/loader.h"
#include "platform/machine/pit.h"
#include "player/player.h"
#include "tests/support/library_test.h"
#include "tools/xmwriter/xm_writer.h"

namespace {
uint64_t PlayerTicks = 0;
void CountTick() { ++PlayerTicks; }

// A new note on every channel on every row at speed 1 (a row per tick, so a stop fade on every
// voice every third timer call), with volumes far apart so that most changes ramp.
XmSong BusySong(uint16_t channels) {
    XmSong song;
    song.Channels = channels;
    song.Tempo = 1;
    XmPattern p = XmEmptyPattern(32, channels);
    for (unsigned r = 0; r < 32; ++r)
        for (unsigned c = 0; c < channels; ++c)
            p.At(r, c) = XmCell{static_cast<uint8_t>(37 + (r * 7 + c * 5) % 36), 1,
                                static_cast<uint8_t>(0x10 + (r * 29 + c * 13) % 65), 0, 0};
    song.Patterns.push_back(p);
    song.Orders = {0};
    song.Instruments.push_back(XmSquareInstrument(256, 32, 100));
    return song;
}

class GusTempoTest : public GusTest, public ::testing::WithParamInterface<uint16_t> {
protected:
    void SetUp() override {
        GusTest::SetUp();
        ASSERT_TRUE(machine::Gf1PlugIn(0x240, 1024, 255, GusSoundOps));
        ::setenv("ULTRASND", "240,1,1,5,5", 1);
        ZSS_RegisterGusDevice();
        ZSS_RegisterLoaders();
        ZSS_Devices().List[1] = &ZSS_GusDevice;
        ZSS_Devices().Count = 1;
        ASSERT_TRUE(ZSS_AutoSelectDevice() && ZSS_InitDevice());
        DeviceUp = true;
    }
    void TearDown() override {
        ZSS_Player().TickObserver = nullptr;
        if (DeviceUp) ZSS_DoneDevice();
        ZSS_Devices().List[1] = nullptr;
        ZSS_Devices().Count = 0;
        GusTest::TearDown();
    }
    bool DeviceUp = false;
};
}  // namespace

TEST_P(GusTempoTest, ThreeMinutesOfBusyVoicesKeepTheTimersTempo) {
    const uint16_t channels = GetParam();
    const std::vector<uint8_t> image = XmWrite(BusySong(channels));
    ZSS_Module* module = nullptr;
    ASSERT_TRUE(ZSS_LoadModuleFromMemory(image.data(), image.size(), module));
    ASSERT_TRUE(ZSS_InitModulePlay(module));
    PlayerTicks = 0;
    ZSS_Player().TickObserver = CountTick;

    const uint64_t interruptsBefore = machine::PitSnapshot().Interrupts;
    const uint64_t start = machine::TimeNs();
    ASSERT_TRUE(ZSS_StartModulePlay());
    const uint64_t framesAtStart = machine::Gf1Snapshot().FramesRendered;  // after the rate is set
    machine::WaitUntil(start + 180 * uint64_t{1'000'000'000});
    const uint64_t elapsed = machine::TimeNs() - start;
    const machine::PitState pit = machine::PitSnapshot();
    const machine::Gf1State card = machine::Gf1Snapshot();
    const uint64_t ticks = PlayerTicks;
    const uint32_t tickPeriod = ZSS_Player().State->TickPeriod;
    ZSS_Player().TickObserver = nullptr;
    EndModulePlay(module);

    ASSERT_EQ(pit.Divisor, ZSS_GUS_TIMER_PERIOD);
    // The PIT at its programmed rate: interrupt k comes k divisors after the count is loaded.
    const uint64_t units = elapsed * machine::PIT_CLOCK_RATE / 1'000'000'000;
    const uint64_t interrupts = units / ZSS_GUS_TIMER_PERIOD;
    EXPECT_NEAR(static_cast<double>(pit.Interrupts - interruptsBefore), static_cast<double>(interrupts), 1.0);
    // The routine runs from the second interrupt on, 8522 units a call.
    ASSERT_EQ(tickPeriod, 23863u);  // BPM 125
    const uint64_t wantedTicks = (interrupts - 1) * ZSS_GUS_TIMER_PERIOD / tickPeriod;
    EXPECT_NEAR(static_cast<double>(ticks), static_cast<double>(wantedTicks), 1.0);
    // The card's sound keeps machine time too: ahead of it by at most the fade a call waits for.
    const uint64_t machineFrames = elapsed * card.OutputRate / 1'000'000'000;
    EXPECT_EQ(card.OutputRate, ZSS_GusRateForVoices(channels));
    EXPECT_GE(card.FramesRendered - framesAtStart + 1, machineFrames);
    EXPECT_LE(card.FramesRendered - framesAtStart, machineFrames + 64);
}

INSTANTIATE_TEST_SUITE_P(Channels, GusTempoTest, ::testing::Values(uint16_t{28}, uint16_t{32}));
