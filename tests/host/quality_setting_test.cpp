// ZSS_QUALITY, the players' choice of mixing quality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/host/quality_setting.h"

TEST(QualitySetting, ListsOfInterpolationRampingStereoAndGain) {
    struct Case {
        const char* Text;
        bool Usable;
        ZSS_Interpolation Interpolation;
        bool Ramping;
        uint16_t Separation;
        double GainDecibels;
    };
    // A list without an interpolation name gives Nearest. In the refused rows the fields after
    // Usable are not compared.
    const Case cases[] = {
        {"sinc,ramping", true, ZSS_Interpolation::Sinc, true, 100, 0},
        {"linear", true, ZSS_Interpolation::Linear, false, 100, 0},
        {"cubic,stereo=0", true, ZSS_Interpolation::Cubic, false, 0, 0},
        {"ramping,stereo=200,gain=-6", true, ZSS_Interpolation::Nearest, true, 200, -6},
        {"nearest", true, ZSS_Interpolation::Nearest, false, 100, 0},
        {"sinc,", false, {}, false, 100, 0},
        {"stereo=201", false, {}, false, 100, 0},
        {"stereo=50.5", false, {}, false, 100, 0},
        {"gain=61", false, {}, false, 100, 0},
        {"Sinc", false, {}, false, 100, 0},
        {"sinc ramping", false, {}, false, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        ZSS_MixQuality q;
        // It also makes an accepted list prove that it replaces old settings: "linear" has to turn
        // ramping off.
        q.Ramping = true;  // left as it was when refused
        ASSERT_EQ(ZSS_ParseQualitySetting(c.Text, q), c.Usable);
        if (!c.Usable) {
            EXPECT_TRUE(q.Ramping);
            continue;
        }
        EXPECT_EQ(q.Interpolation, c.Interpolation);
        EXPECT_EQ(q.Ramping, c.Ramping);
        EXPECT_EQ(q.Separation, c.Separation);
        // Gain is a linear factor, so it is turned back into decibels: -6 dB is about 0.501.
        EXPECT_NEAR(20 * std::log10(q.Gain), c.GainDecibels, 1e-5);
    }
}

TEST(QualitySetting, UnsetOrUnusableIsTheSystemsMixer) {
    // The cast gives the list one element type; null stands for the unset variable.
    // "sinc,,ramping" shows that one empty item discards the whole list, its valid names included.
    for (const char* value : {static_cast<const char*>(nullptr), "", "best", "sinc,,ramping"}) {
        SCOPED_TRACE(value == nullptr ? "unset" : value);
        if (value == nullptr)
            unsetenv("ZSS_QUALITY");
        else
            setenv("ZSS_QUALITY", value, 1);
        EXPECT_TRUE(ZSS_QualityFromEnvironment().IsSystemMix());
    }
    // Set after the calls above, so it takes effect just if the environment is read again on each
    // call.
    setenv("ZSS_QUALITY", "sinc,ramping", 1);
    const ZSS_MixQuality q = ZSS_QualityFromEnvironment();
    EXPECT_EQ(q.Interpolation, ZSS_Interpolation::Sinc);
    EXPECT_TRUE(q.Ramping);
    // Removed so that later tests in this process don't inherit it.
    unsetenv("ZSS_QUALITY");
}
