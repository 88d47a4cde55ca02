/*
 * Runs the Gravis Ultrasound driver against an emulated GF1 card and compares the driver's own
 * state with what the card holds. Registration takes the port, IRQ and DMA channels from ULTRASND
 * and probes the card for its memory and revision. Samples are then packed one after another into
 * card memory, with ZSS_GusNextFree marking where the next one goes. Starting output sets the
 * voice count, the rate and the timer; stopping puts the mark back to 0, so samples have to be
 * loaded again before the next start.
 */
#include "core/engine.h"
#include "tests/dosdevices/gus_fixture.h"

#include "platform/machine/interrupt_flag.h"
#include "player/player.h"

TEST_F(GusTest, RegistrationShowsTheRevisionAndTheMemoryTheProbeFound) {
    struct Case {
        uint32_t Kb;
        uint8_t Revision;
        const char* Lines;
    };
    const Case cases[] = {
        {1024, 255,
         "DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6\n"
         "DEV_INIT:        - Hardware Revision: Classic\n"
         "DEV_INIT:        - Baseport: $0240 IRQ:5 DMA1:1 DMA2:1 DRAM:1024KB\n"},
        {512, 6,
         "DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6\n"
         "DEV_INIT:        - Hardware Revision: 3.7+ (with ICS Mixer)\n"
         "DEV_INIT:        - Baseport: $0240 IRQ:5 DMA1:1 DMA2:1 DRAM:512KB\n"},
        {256, 11,
         "DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6\n"
         "DEV_INIT:        - Hardware Revision: MAX/PnP (with CS4231 Codec)\n"
         "DEV_INIT:        - Baseport: $0240 IRQ:5 DMA1:1 DMA2:1 DRAM:256KB\n"},
    };
    ::setenv("ULTRASND", "240,1,1,5,5", 1);
    // ULTRASND stays the same for all rows, so the differences in memory size and revision text
    // come from the card plugged in.
    for (const Case& c : cases) {
        ASSERT_TRUE(machine::Gf1PlugIn(0x240, c.Kb, c.Revision, GusSoundOps));
        Output.clear();
        ZSS_RegisterGusDevice();
        EXPECT_EQ(Output, c.Lines);
        const ZSS_Device& d = ZSS_GusDevice;
        EXPECT_TRUE(d.Available);
        EXPECT_EQ(d.Name.View(), "Gravis Ultrasound");
        EXPECT_EQ(d.Caps, 0x9A);
        EXPECT_EQ(d.MemorySize, c.Kb * 1024);
        EXPECT_EQ(d.MixFrequency, 44100);
        EXPECT_EQ(d.MaxVoices, 32);
        EXPECT_EQ(ZSS_GusSettings.BoardRevision, c.Revision);
        EXPECT_TRUE(d.Ops->Detect());
    }
    // The probe's test bytes stay in each bank it passed.
    ASSERT_TRUE(machine::Gf1PlugIn(0x240, 1024, 255, GusSoundOps));
    ASSERT_TRUE(ZSS_GusProbe());
    // Banks are 256 KB, so the 1024 KB card has four, and the first byte of each is read back.
    for (uint32_t bank = 0; bank < 4; ++bank) {
        uint8_t b = 0;
        ASSERT_TRUE(machine::Gf1ReadDram(bank * 262144, &b, 1));
        EXPECT_EQ(b, 0xAA);
    }
}

TEST_F(GusTest, DetectionFailsWithoutSettingsOrWithoutACardThere) {
    const char* const failed =
        "DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6\n"
        "DEV_INIT:        - ULTRASOUND DETECTION FAILED!\n";
    ASSERT_TRUE(machine::Gf1PlugIn(0x2A0, 1024, 255, GusSoundOps));
    // The cast lets the list deduce const char* despite the null entry, which stands for an unset
    // variable. Only 2A0 names the port where the card sits, and it is expected to fail like the
    // others.
    for (const char* setting : {static_cast<const char*>(nullptr), "2A0,1,1,5,5", "240,1,1,5,5", "0,1,1,5,5"}) {
        SCOPED_TRACE(setting ? setting : "(unset)");
        if (setting) ::setenv("ULTRASND", setting, 1); else ::unsetenv("ULTRASND");
        Output.clear();
        ZSS_RegisterGusDevice();
        EXPECT_EQ(Output, failed);
        EXPECT_FALSE(ZSS_GusDevice.Available);
    }
    EXPECT_FALSE(ZSS_GusProbe());
}

TEST_F(GusTest, SamplesGoIntoCardMemoryAsEightBitPointsWithoutGaps) {
    PlugAndInit();
    TestSample wide(20000, ZSS_SMP_16BIT);
    TestSample narrow(100, 0);
    ASSERT_TRUE(ZSS_GusLoadSample(&wide.Record));
    // DeviceData is the sample's address on the card. The 20000 bytes of 16-bit data become 10000
    // points, so the next sample begins at 10000.
    EXPECT_EQ(wide.Record.DeviceData, 0u);
    EXPECT_EQ(ZSS_GusNextFree, 10000u);
    ASSERT_TRUE(ZSS_GusLoadSample(&narrow.Record));
    EXPECT_EQ(narrow.Record.DeviceData, 10000u);
    EXPECT_EQ(ZSS_GusNextFree, 10100u);

    std::vector<uint8_t> dram(10100);
    ASSERT_TRUE(machine::Gf1ReadDram(0, dram.data(), 10100));
    EXPECT_EQ(dram[0], 0);  // the first point of every sample is 0
    // Only the high byte of each little-endian 16-bit point is kept, at source offset 2i + 1.
    for (uint32_t i = 1; i < 10000; ++i) ASSERT_EQ(dram[i], wide.Bytes[2 * i + 1]) << i;
    EXPECT_EQ(dram[10000], 0);
    for (uint32_t i = 1; i < 100; ++i) ASSERT_EQ(dram[10000 + i], narrow.Bytes[i]) << i;
}

TEST_F(GusTest, UploadCrossesA64KBoundaryAndASampleThatDoesNotFitIsRefused) {
    PlugAndInit(256);
    TestSample first(70000, 0), second(262144 - 70000, 0), last(1, 0);
    ASSERT_TRUE(ZSS_GusLoadSample(&first.Record));
    uint8_t b[2];
    // Reads the last byte below the 64 KB boundary and the first above it, where a wrong bank or
    // address step would show.
    ASSERT_TRUE(machine::Gf1ReadDram(65535, b, 2));
    EXPECT_EQ(b[0], first.Bytes[65535]);
    EXPECT_EQ(b[1], first.Bytes[65536]);
    // One byte of room is always kept after the last sample.
    EXPECT_FALSE(ZSS_GusLoadSample(&second.Record));
    // 70000 + 192144 is exactly 262144, the whole card, and is refused. A refusal moves neither
    // the free mark nor the sample's address.
    EXPECT_EQ(ZSS_GusNextFree, 70000u);
    EXPECT_EQ(second.Record.DeviceData, 0u);
    // One byte less ends at 262143 and fits; after that not even a one-byte sample does.
    second.Record.Length -= 1;
    EXPECT_TRUE(ZSS_GusLoadSample(&second.Record));
    EXPECT_FALSE(ZSS_GusLoadSample(&last.Record));
}

// The tick step at each moment the timer's first interrupt could come in.
std::vector<uint32_t> TickStepsOnceTimed;
// Called when interrupts are enabled. With timer slot 0 already active the tick step must be in
// place, or the first interrupt could use a stale one.
void RecordTickStep() {
    if (ZSS_TimerSlots[0].Active) TickStepsOnceTimed.push_back(ZSS_Player().TickStep);
}

TEST_F(GusTest, StartSetsTheVoiceCountAndRateAndStopEmptiesTheCard) {
    PlugAndInit();
    machine::SetInterruptsEnabledHook(RecordTickStep);
    struct Case {
        uint16_t Channels;
        uint32_t Voices;
        uint32_t Rate;
    };
    // The card runs at least 14 voices, so 4 channels still give 14. The rate falls as voices are
    // added, 617400 / voices: 44100 for 14, 30870 for 20, and 19293 for 32 after truncation.
    for (const Case c : {Case{4, 14, 44100}, Case{32, 32, 19293}, Case{20, 20, 30870}}) {
        SCOPED_TRACE(c.Channels);
        TestSample s(1000, 0);
        ASSERT_TRUE(ZSS_GusLoadSample(&s.Record));
        ZSS_Voices().Active = c.Channels;
        // Cleared so that the 8522 left by the previous row cannot pass for a fresh one.
        ZSS_Player().TickStep = 0;
        Output.clear();
        TickStepsOnceTimed.clear();
        ASSERT_TRUE(ZSS_GusStart(ZSS_GusUpdateVoices));
        EXPECT_EQ(Output, "DEV_INIT: Starting Gravis Ultrasound output...\n");
        EXPECT_EQ(ZSS_Player().TickStep, 8522u);
        // With no recorded step the loop below would check nothing and still pass.
        ASSERT_FALSE(TickStepsOnceTimed.empty());
        for (uint32_t step : TickStepsOnceTimed) EXPECT_EQ(step, 8522u);
        EXPECT_EQ(ZSS_TimerSlots[0].Period, 8522u);
        EXPECT_EQ(ZSS_GusVoices, c.Voices);
        EXPECT_EQ(ZSS_GusOutputRate, c.Rate);
        machine::Gf1State card = machine::Gf1Snapshot();
        EXPECT_EQ(card.Synth.ActiveVoices, c.Voices);
        EXPECT_EQ(card.OutputRate, c.Rate);
        Output.clear();
        ASSERT_TRUE(ZSS_GusStop(ZSS_GusUpdateVoices));
        EXPECT_EQ(Output, "DEV_INIT: Gravis Ultrasound output stopped.\n");
        EXPECT_EQ(ZSS_GusNextFree, 0u);
        EXPECT_FALSE(ZSS_TimerSlots[0].Active);
        card = machine::Gf1Snapshot();
        EXPECT_EQ(card.Reset, 3);
        EXPECT_EQ(card.MixControl, 8);
        // Covers all the card's voices, including those beyond the count in use.
        for (const machine::Gf1Voice& v : card.Synth.Voices) {
            EXPECT_EQ(v.Control & machine::GF1_STOPPED, machine::GF1_STOPPED);
            EXPECT_EQ(v.RampRate, 0x3F);
            EXPECT_EQ(v.Volume, 0x500);
        }
    }
}
