#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/audio_sink.h"
#include "platform/machine/clock.h"
#include "tests/audio/audio_test_config.h"

static const ZSS_AudioFormat Stereo16 = {44100, 2, 16};

class AudioChoiceTest : public testing::Test {
protected:
    void SetUp() override { machine::SelectMode(machine::ClockMode::Real); }
    void TearDown() override {
        ::unsetenv("ZSS_AUDIO");
        machine::SelectMode(machine::ClockMode::Real);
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

// The file plugin over the null device never blocks, as a real device would: the clock has to
// keep the pace, so that five seconds of real time take about five seconds of sound.
TEST_F(AudioChoiceTest, AutoKeepsThePaceOnADeviceThatNeverBlocks) {
    std::string raw = AudioTestDirectory() + "/played.raw";
    UseAlsaFileDevice(raw);
    ::setenv("ZSS_AUDIO", "auto", 1);
    ZSS_AudioSink* sink = ZSS_AudioOpen(Stereo16);
    ASSERT_EQ(ZSS_AudioSinkKind(sink), ZSS_AudioKind::Alsa);
    std::vector<char> block(1024 * 4);
    // Without a pace the writer outruns the clock by far; stopping at ten seconds of sound keeps
    // such a run small.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5) &&
           ZSS_AudioFramesWritten(sink) < 10 * Stereo16.Rate)
        ASSERT_TRUE(ZSS_AudioWrite(sink, block.data(), 1024));
    ZSS_AudioClose(sink);
    double seconds = static_cast<double>(std::filesystem::file_size(raw)) / 4 / Stereo16.Rate;
    EXPECT_GE(seconds, 4.0);
    EXPECT_LE(seconds, 6.5);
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
    machine::SelectMode(machine::ClockMode::Fast);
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
