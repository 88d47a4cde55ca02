/*
 * Checks the parts of the GF1 driver that turn a setting, a revision byte, a volume or a voice
 * count into a result, with no card plugged in and no clock running.
 */
#include <gtest/gtest.h>

#include "devices/dos/gus.h"
#include "platform/machine/gf1.h"

TEST(GusSettings, UltrasndReadsAHexPortThatStopsAtALetterAndFourDecimals) {
    struct Case {
        const char* Text;
        bool Ok;
        ZSS_GusSettingsRecord Want;
    };
    // The port is read as hex although only decimal digits are taken, so "240" gives 0x240. A
    // decimal number keeps its first ten digits and skips the rest: 12345678901234 is read as
    // 1234567890, which leaves 722 in 16 bits, and the next number is still 5. Text after the
    // fifth number is ignored.
    const Case cases[] = {
        {"240,1,1,5,5", true, {0x240, 1, 1, 5, 5, 0}},
        {"$240, 1, 1, 5, 5", true, {0x240, 1, 1, 5, 5, 0}},
        {"  ,$260,5,6,11,7 trailing", true, {0x260, 5, 6, 11, 7, 0}},
        {"220,1,1,12345678901234,5", true, {0x220, 1, 1, static_cast<uint16_t>(1234567890u), 5, 0}},
        {"2A0,1,1,5,5", false, {}},  // the port ends at "A", which then cannot start a number
        {"240,1,1,5", false, {}},
        {"$,1", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ZSS_GusSettingsRecord s{};
        ASSERT_EQ(ZSS_GusParseSettings(c.Text, &s), c.Ok);
        if (!c.Ok) continue;
        EXPECT_EQ(s.Port, c.Want.Port);
        EXPECT_EQ(s.PlayDma, c.Want.PlayDma);
        EXPECT_EQ(s.RecordDma, c.Want.RecordDma);
        EXPECT_EQ(s.Gf1Irq, c.Want.Gf1Irq);
        EXPECT_EQ(s.MidiIrq, c.Want.MidiIrq);
    }
    // Both pointers are null, so the refusal must come before anything is stored.
    EXPECT_FALSE(ZSS_GusParseSettings(nullptr, nullptr));
}

TEST(GusSettings, TheCardIsJumperedToTheFullHexPort) {
    uint16_t port = 0;
    // Unlike the driver's parser, this one accepts the letter in 2A0, so the same text can place a
    // card where the driver will not look.
    EXPECT_TRUE(machine::Gf1PortFrom("$2A0,1,1,5,5", &port));
    EXPECT_EQ(port, 0x2A0);
    EXPECT_TRUE(machine::Gf1PortFrom("240,1,1,5,5", &port));
    EXPECT_EQ(port, 0x240);
    EXPECT_FALSE(machine::Gf1PortFrom("245,1,1,5,5", &port));
    EXPECT_FALSE(machine::Gf1PortFrom("340", &port));
    EXPECT_FALSE(machine::Gf1PortFrom(nullptr, &port));
}

TEST(GusSettings, RevisionTexts) {
    // The cases sit on both sides of each limit: 4 and 5, 9 and 10, 15 and 16, 254 and 255.
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown"}, {3, "Unknown"}, {4, "Unknown"}, {5, "3.7+ (with ICS Mixer)"}, {6, "3.7+ (with ICS Mixer)"},
        {9, "3.7+ (with ICS Mixer)"}, {10, "MAX/PnP (with CS4231 Codec)"}, {11, "MAX/PnP (with CS4231 Codec)"},
        {15, "MAX/PnP (with CS4231 Codec)"}, {16, "Unknown"}, {254, "Unknown"}, {255, "Classic"},
    };
    for (auto [byte, text] : cases) EXPECT_STREQ(ZSS_GusRevisionText(static_cast<uint8_t>(byte)), text) << byte;
}

TEST(GusSettings, VolumeTableIsTheGf1LogarithmicScale) {
    ZSS_GusBuildVolumeTable();
    // The top four bits are an exponent and the low eight a fraction, so each doubling adds 0x100:
    // 1 gives 0x700 and 128, seven doublings on, 0xE00. Half as much again, 192, adds 0x80. Entry
    // 512 would reach 0x1000 and is held at 0xFFF.
    const std::pair<int, int> entries[] = {{0, 0},       {1, 0x700},   {4, 0x900},   {128, 0xE00},
                                           {192, 0xE80}, {252, 0xEF8}, {256, 0xF00}, {511, 0xFFF},
                                           {512, 0xFFF}};
    for (auto [i, want] : entries) EXPECT_EQ(ZSS_GusVolumeTable[i], want) << i;
    for (int i = 2; i <= 512; ++i) EXPECT_GE(ZSS_GusVolumeTable[i], ZSS_GusVolumeTable[i - 1]) << i;
}

TEST(GusSettings, OutputRateFallsWithTheVoiceCount) {
    const std::pair<uint32_t, uint32_t> rates[] = {{14, 44100}, {15, 41160}, {16, 38587}, {20, 30870},
                                                   {24, 25725}, {28, 22050}, {31, 19916}, {32, 19293}};
    for (auto [voices, rate] : rates) EXPECT_EQ(ZSS_GusRateForVoices(voices), rate) << voices;
}
