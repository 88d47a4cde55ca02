#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/audio/audio_sink.h"
#include "platform/machine/clock.h"
#include "tests/audio/audio_test_config.h"

static const ZSS_AudioFormat Stereo16 = {44100, 2, 16};

class AudioChoiceTest : public testing::Test {
protected:
    void SetUp() override { ZSS_MachineSelectMode(ZSS_ClockMode::Real); }
    void TearDown() override {
        ::unsetenv("ZSS_AUDIO");
        ZSS_MachineSelectMode(ZSS_ClockMode::Real);
    }

    // Opens what ZSS_AUDIO names and returns its kind, with what was said on standard error.
    static ZSS_AudioKind Open(const char* setting, std::string& said) {
        if (setting != nullptr) ::setenv("ZSS_AUDIO", setting, 1); else ::unsetenv("ZSS_AUDIO");
        testing::internal::CaptureStderr();
        ZSS_AudioSink* sink = ZSS_AudioOpen(Stereo16);
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(sink, nullptr);
        ZSS_AudioKind kind = ZSS_AudioSinkKind(sink);
        ZSS_AudioClose(sink);
        return kind;
    }
};

TEST_F(AudioChoiceTest, AutoPlaysOnTheDefaultDevice) {
    UseAlsaFileDevice(AudioTestDirectory() + "/played.raw");
    std::string said;
    EXPECT_EQ(Open(nullptr, said), ZSS_AudioKind::Alsa);
    EXPECT_EQ(Open("auto", said), ZSS_AudioKind::Alsa);
    EXPECT_EQ(said, "");
}

// A machine without sound says so once, however often output starts, and ALSA says nothing.
TEST_F(AudioChoiceTest, AutoWithoutDeviceIsSilentWithOneNotice) {
    UseAlsaWithoutDevice();
    std::string first, second;
    EXPECT_EQ(Open("auto", first), ZSS_AudioKind::Silent);
    EXPECT_EQ(Open("auto", second), ZSS_AudioKind::Silent);
    EXPECT_EQ(first, "ZSS_AUDIO: no sound device; playing silently.\n");
    EXPECT_EQ(second, "");
}

TEST_F(AudioChoiceTest, FastTimeNeverOpensTheDevice) {
    std::string raw = AudioTestDirectory() + "/played.raw";
    UseAlsaFileDevice(raw);
    ZSS_MachineSelectMode(ZSS_ClockMode::Fast);
    std::string said;
    EXPECT_EQ(Open("auto", said), ZSS_AudioKind::Silent);
    EXPECT_EQ(said, "");
    EXPECT_FALSE(std::filesystem::exists(raw));
}

TEST_F(AudioChoiceTest, NoneAndWavPaths) {
    std::string dir = AudioTestDirectory();
    std::string said;
    EXPECT_EQ(Open("none", said), ZSS_AudioKind::Silent);
    EXPECT_EQ(said, "");
    std::string wav = dir + "/take.wav";
    EXPECT_EQ(Open(wav.c_str(), said), ZSS_AudioKind::Wav);
    EXPECT_EQ(said, "");
    EXPECT_TRUE(std::filesystem::exists(wav));

    std::string unwritable = dir + "/missing/take.wav";
    EXPECT_EQ(Open(unwritable.c_str(), said), ZSS_AudioKind::Silent);
    EXPECT_EQ(said, "ZSS_AUDIO: cannot write " + unwritable + ": No such file or directory; playing silently.\n");
}
