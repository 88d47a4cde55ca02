// ZSS_HARDWARE: each item, their combination, and the settings that are refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/machine/hardware_config.h"

namespace {

// Major and Minor are compared only where Blaster is set, Kb and Revision only where Gus is.
struct Case {
    const char* Text;
    bool Blaster;
    int Major, Minor;
    bool Gus;
    uint32_t Kb;
    int Revision;
};

TEST(HardwareConfig, ReadsEveryItem) {
    // Items apply from left to right, so "none" clears what stands before it and leaves later
    // items alone. The minor version is a whole number and not a decimal fraction: "1.05" and
    // "4.5" both give 5. A bare "gus" means 1024 KB and revision 255.
    const Case cases[] = {
        {"sb20", true, 2, 1, false, 0, 0},
        {"sbpro", true, 3, 2, false, 0, 0},
        {"sb16", true, 4, 13, false, 0, 0},
        {"dsp=1.05", true, 1, 5, false, 0, 0},
        {"dsp=4.5", true, 4, 5, false, 0, 0},
        {"gus", false, 0, 0, true, 1024, 255},
        {"gus=512", false, 0, 0, true, 512, 255},
        {"gus=256/6", false, 0, 0, true, 256, 6},
        {"sb16,gus", true, 4, 13, true, 1024, 255},
        {" sbpro , gus=768/11 ", true, 3, 2, true, 768, 11},
        {"sb16,sb20", true, 2, 1, false, 0, 0},  // the later item wins
        {"sb16,none", false, 0, 0, false, 0, 0},
        {"none,gus", false, 0, 0, true, 1024, 255},
        {"", false, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        machine::HardwareConfig h;
        ASSERT_TRUE(machine::ParseHardware(c.Text, &h));
        EXPECT_EQ(h.SoundBlaster, c.Blaster);
        if (c.Blaster) {
            EXPECT_EQ(h.DspMajor, c.Major);
            EXPECT_EQ(h.DspMinor, c.Minor);
        }
        EXPECT_EQ(h.Gus, c.Gus);
        if (c.Gus) {
            EXPECT_EQ(h.GusDramKb, c.Kb);
            EXPECT_EQ(h.GusRevision, c.Revision);
        }
    }
}

TEST(HardwareConfig, RefusesMalformedItemsAndPointsAtThem) {
    // A version needs both of its numbers, 256 is too large for a version or a revision, and names
    // must be in lower case.
    const char* bad[] = {"sb15", "dsp=4", "dsp=4.", "dsp=.5", "dsp=256.0", "dsp=4.13x", "gus=128",
                         "gus=2048", "gus=512/", "gus=512/256", "gusx", "sb16,bogus", "SB16"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        machine::HardwareConfig h;
        const char* error = nullptr;
        EXPECT_FALSE(machine::ParseHardware(text, &h, &error));
        ASSERT_NE(error, nullptr);
        // The error must lead to visible text, not to the end of the setting or to blanks.
        EXPECT_NE(std::string(error).find_first_not_of(' '), std::string::npos);
    }
    machine::HardwareConfig h;
    const char* error = nullptr;
    machine::ParseHardware("sb16,bogus", &h, &error);
    // The text runs from the refused item to the end of the setting, past the valid "sb16".
    EXPECT_STREQ(error, "bogus");
}

TEST(HardwareConfig, EnvironmentFallsBackToTheBuildDefault) {
    ::unsetenv("ZSS_HARDWARE");
    machine::HardwareConfig dos = machine::HardwareFromEnvironment(machine::DOS_DEFAULT_HARDWARE);
    EXPECT_TRUE(dos.SoundBlaster && dos.Gus);
    EXPECT_EQ(dos.DspMajor, 4);
    machine::HardwareConfig os2 = machine::HardwareFromEnvironment(machine::OS2_DEFAULT_HARDWARE);
    EXPECT_FALSE(os2.SoundBlaster || os2.Gus);
    ::setenv("ZSS_HARDWARE", "sbpro", 1);
    // A valid setting replaces the default as a whole: "sbpro" leaves no GUS, though the DOS
    // default has one.
    machine::HardwareConfig pro = machine::HardwareFromEnvironment(machine::DOS_DEFAULT_HARDWARE);
    EXPECT_TRUE(pro.SoundBlaster && !pro.Gus);
    EXPECT_EQ(pro.DspMajor, 3);
    ::setenv("ZSS_HARDWARE", "sbpro,nonsense", 1);
    // One bad item discards the entire setting. Major version 4 is the default's; the valid
    // "sbpro" before it would have given 3.
    EXPECT_EQ(machine::HardwareFromEnvironment(machine::DOS_DEFAULT_HARDWARE).DspMajor, 4);
    ::unsetenv("ZSS_HARDWARE");
}

}  // namespace
