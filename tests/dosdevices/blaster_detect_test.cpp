// BLASTER, the DSP protocol and the registration, against the emulated card.
#include <vector>

#include "tests/dosdevices/blaster_fixture.h"

namespace {

// Follows the Sound Blaster driver from the BLASTER variable to a registered device, on an
// emulated card. The variable is parsed into port, interrupt and DMA channels; unusable values end
// detection before any port is touched; then the DSP is reset and its version decides the card
// type, name and rate. The emulated card counts resets and commands, which lets the tests prove
// how far a failed detection went.
struct EnvCase {
    const char* Value;
    uint16_t Port, Irq, Dma8, Dma16;
};

TEST_F(BlasterTest, ReadsTheBlasterExamples) {
    // Letters may come in either case and order, unknown ones are skipped, and a field that is
    // missing or unreadable ends up 0. In A22A the last digit is 'A' - '0' = 17, so the port is
    // 220h + 11h = 231h.
    const EnvCase cases[] = {
        {"a220 i5 d1 h5 t6", 0x220, 5, 1, 5},
        {"A240 I10 D3", 0x240, 10, 3, 0},
        {"A300 I5 D1", 0, 5, 1, 0},
        {"A22A I5 D1", 0x231, 5, 1, 0},  // the letter counts as the digit value 17
        {"A280 I7x D0 HX", 0x280, 7, 0, 0},
        {"T6 P330 H6 D1 I2 A220", 0x220, 2, 1, 6},
        {"A22", 0, 0, 0, 0},  // too few characters after A
        {"I", 0, 0, 0, 0},
        {"D", 0, 0, 0, 0},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(c.Value);
        ::setenv("BLASTER", c.Value, 1);
        ZSS_BlasterConfig config{};
        // A value the parser must leave alone, checked after each example.
        config.CardType = 9;
        ASSERT_TRUE(ZSS_ReadBlasterEnv(&config));
        EXPECT_EQ(config.Port, c.Port);
        EXPECT_EQ(config.Irq, c.Irq);
        EXPECT_EQ(config.Dma8, c.Dma8);
        EXPECT_EQ(config.Dma16, c.Dma16);
        EXPECT_EQ(config.CardType, 9);  // the DSP's fields are not the variable's
    }
    ZSS_BlasterConfig untouched{};
    untouched.Port = 0x1234;
    ::setenv("BLASTER", "", 1);
    // An empty variable counts as a missing one: the call fails and the configuration keeps its
    // contents.
    EXPECT_FALSE(ZSS_ReadBlasterEnv(&untouched));
    ::unsetenv("BLASTER");
    EXPECT_FALSE(ZSS_ReadBlasterEnv(&untouched));
    EXPECT_EQ(untouched.Port, 0x1234);
}

TEST_F(BlasterTest, HexWordHasFourUpperCaseDigits) {
    EXPECT_EQ(ZSS_HexWord(0x220).View(), "0220");
    EXPECT_EQ(ZSS_HexWord(0xABCD).View(), "ABCD");
    EXPECT_EQ(ZSS_HexWord(0).View(), "0000");
}

struct CardCase {
    uint8_t Major, Minor;
    const char* Name;
    uint16_t Caps, Rate;
    uint8_t Dma2;
    const char* VersionLine;
};

TEST_F(BlasterTest, RegistersEachCardType) {
    const CardCase cases[] = {
        {2, 1, "Sound Blaster 2.0", 0x65, 22050, 255, "DEV_INIT:        - Sound Blaster 2.0 with DSP version 2.1"},
        {3, 2, "Sound Blaster PRO", 0x6D, 22050, 255, "DEV_INIT:        - Sound Blaster PRO with DSP version 3.2"},
        {4, 13, "Sound Blaster 16/ASP", 0x7F, 44100, 5, "DEV_INIT:        - Sound Blaster 16/ASP with DSP version 4.13"},
        {5, 0, "Sound Blaster 16/ASP", 0x7F, 44100, 5, "DEV_INIT:        - Sound Blaster 16/ASP with DSP version 5.0"},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Device record and card state carry over between calls, so each card gets a fresh
        // fixture.
        TearDown();
        SetUp();
        // Every card is given H5, yet only those with DSP 4 or later take it; the others report
        // 255 in Dma2 and print no DMA16.
        Machine("A220 I5 D1 H5", c.Major, c.Minor);
        ASSERT_TRUE(RegisterAndSelect());
        const ZSS_Device& d = ZSS_BlasterDevice;
        EXPECT_EQ(d.Name.View(), c.Name);
        EXPECT_EQ(d.Caps, c.Caps);
        EXPECT_EQ(d.MixFrequency, c.Rate);
        EXPECT_EQ(d.BasePort, 0x220);
        EXPECT_EQ(d.Irq, 5);
        EXPECT_EQ(d.Dma1, 1);
        EXPECT_EQ(d.Dma2, c.Dma2);
        EXPECT_EQ(d.MaxVoices, 32);
        std::string ports = c.Dma2 == 255 ? "DEV_INIT:        - Baseport: $0220 IRQ:5 DMA8:1"
                                          : "DEV_INIT:        - Baseport: $0220 IRQ:5 DMA8:1 DMA16:5";
        EXPECT_EQ(Lines(), (std::vector<std::string>{"DEV_INIT: Device - Sound Blaster and compatible Device Driver 0.2.5",
                                                     c.VersionLine, ports}));
    }
}

TEST_F(BlasterTest, TwoDigitIrqWithoutSixteenBitChannel) {
    Machine("A240 I10 D3", 3, 2);
    ASSERT_TRUE(RegisterAndSelect());
    EXPECT_EQ(Lines().back(), "DEV_INIT:        - Baseport: $0240 IRQ:10 DMA8:3");
}

TEST_F(BlasterTest, DspBelowTwoIsNotDetected) {
    Machine("A220 I5 D1 H5", 1, 5);
    EXPECT_FALSE(RegisterAndSelect());
    EXPECT_EQ(Lines().back(), "DEV_INIT:        - SOUND BLASTER DETECTION FAILED!");
    // Name and port are already filled in when the version is refused, so a failed detection does
    // not leave the record empty.
    EXPECT_EQ(ZSS_BlasterDevice.Name.View(), "Sound Blaster");
    EXPECT_EQ(ZSS_BlasterDevice.BasePort, 0x220);
    EXPECT_EQ(ZSS_Blaster.CardType, 0);  // the version was refused before it was kept
}

TEST_F(BlasterTest, WithoutTheVariableNothingIsProbed) {
    // A working card is in place, so the failure can only come from the missing variable.
    Machine("A220 I5 D1 H5", 4, 13);
    ::unsetenv("BLASTER");
    EXPECT_FALSE(RegisterAndSelect());
    EXPECT_EQ(Lines().back(), "DEV_INIT:        - SOUND BLASTER DETECTION FAILED!");
    EXPECT_TRUE(ZSS_BlasterDevice.Name.Empty());
    EXPECT_EQ(machine::SoundBlasterSnapshot().Resets, 0u);
}

// Values the variable does not really give the driver: it fails detection without touching the
// card, the timer's interrupt line or a channel it does not own.
TEST_F(BlasterTest, UnusableResourcesFailDetectionWithoutProbing) {
    // The interrupt is missing, zero, above 15 or 2, or the 8-bit channel is missing, 0, 5 or 9.
    // The parser itself accepts I2, so this check comes after parsing.
    const char* values[] = {"A220 D1 H5",      "A220 I0 D1 H5", "A220 I16 D1 H5", "A220 I99 D1 H5",
                            "A220 I2 D1 H5",   "A220 I5 H5",    "A220 I5 D0 H5",  "A220 I5 D5 H5",
                            "A220 I5 D9 H5"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        SB16AtTheUsualPlaceWith(value);
        EXPECT_FALSE(RegisterAndSelect());
        EXPECT_EQ(Lines().back(), "DEV_INIT:        - SOUND BLASTER DETECTION FAILED!");
        EXPECT_EQ(machine::SoundBlasterSnapshot().Resets, 0u);
        // Detection called directly must refuse as well, not just the registration around it.
        EXPECT_FALSE(ZSS_DspDetect());
        EXPECT_EQ(machine::SoundBlasterSnapshot().Resets, 0u);
    }
}

TEST_F(BlasterTest, SixteenBitCardNeedsAWordChannel) {
    // 16-bit DMA uses channels 5 to 7: channel 1 moves bytes, 4 links the two controllers and 8
    // does not exist.
    for (const char* value : {"A220 I5 D1", "A220 I5 D1 H1", "A220 I5 D1 H4", "A220 I5 D1 H8"}) {
        SCOPED_TRACE(value);
        SB16AtTheUsualPlaceWith(value);
        EXPECT_FALSE(RegisterAndSelect());
        // The need for this channel is known only once the DSP reports version 4 or later, so one
        // command is sent before the refusal.
        EXPECT_EQ(machine::SoundBlasterSnapshot().CommandCount, 1u);  // only the version was asked
    }
    // An SB Pro never uses the 16-bit channel, so it need not be given.
    TearDown();
    SetUp();
    Machine("A220 I5 D1", 3, 2);
    EXPECT_TRUE(RegisterAndSelect());
}

TEST_F(BlasterTest, AbsentCardTimesOut) {
    Machine("A240 I5 D1 H5", 4, 13);
    ::setenv("BLASTER", "A220 I5 D1 H5", 1);  // the card answers at 240h only
    EXPECT_FALSE(RegisterAndSelect());
    // Each DSP call must give up by itself when no card answers, or start-up would hang; a failed
    // version query returns 0.
    EXPECT_FALSE(ZSS_DspReset());
    EXPECT_FALSE(ZSS_DspWrite(0xE1));
    EXPECT_EQ(ZSS_DspVersion(), 0);
    EXPECT_EQ(machine::SoundBlasterSnapshot().CommandCount, 0u);
}

TEST_F(BlasterTest, DspProtocolAgainstTheCard) {
    Machine("A220 I5 D1 H5", 4, 13);
    // Nothing was registered in this test, so the port the DSP calls use is set by hand.
    ZSS_BlasterDevice.BasePort = 0x220;
    EXPECT_EQ(ZSS_DspRead(), 0);  // nothing to read: times out
    ASSERT_TRUE(ZSS_DspReset());
    // The major version is the high byte and the minor the low one: 4.13 is 4 * 256 + 13 = 40Dh.
    EXPECT_EQ(ZSS_DspVersion(), 0x40D);
    // Asking for the version also stores the major number as the card type.
    EXPECT_EQ(ZSS_Blaster.CardType, 4);
    ASSERT_TRUE(ZSS_DspWrite(0xE0));
    ASSERT_TRUE(ZSS_DspWrite(0x5A));
    // The DSP answers the byte sent after E0h with its bits inverted, and 5Ah inverted is A5h.
    EXPECT_EQ(ZSS_DspRead(), 0xA5);
    EXPECT_TRUE(ZSS_DspReset());
    // Only the two explicit resets are counted; reading, writing and the version query cause none.
    EXPECT_EQ(machine::SoundBlasterSnapshot().Resets, 2u);
}

}  // namespace
