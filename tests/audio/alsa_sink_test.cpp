#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio_sink.h"
#include "tests/audio/audio_test_config.h"

class AlsaSinkTest : public testing::TestWithParam<ZSS_AudioFormat> {};

// The real ALSA calls run against a file device: what the sink played is what it was given,
// also at card rates that no sound card offers.
TEST_P(AlsaSinkTest, PlaysTheFramesItIsGiven) {
    ZSS_AudioFormat format = GetParam();
    std::string raw = AudioTestDirectory() + "/played.raw";
    UseAlsaFileDevice(raw);
    std::vector<char> frames = TestFrames(format, 4410);

    ZSS_AudioSink* sink = ZSS_AudioOpenAlsa(format);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(ZSS_AudioSinkKind(sink), ZSS_AudioKind::Alsa);
    ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data(), 4410));
    ZSS_AudioClose(sink);

    EXPECT_EQ(ReadWholeFile(raw), HostOrder(format, frames));
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaSinkTest,
                         testing::Values(ZSS_AudioFormat{44100, 2, 16}, ZSS_AudioFormat{21739, 2, 16},
                                         ZSS_AudioFormat{45454, 1, 16}, ZSS_AudioFormat{22050, 1, 8}));

TEST(AlsaSink, NoDeviceGivesNoSinkAndNoAlsaMessages) {
    UseAlsaWithoutDevice();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ZSS_AudioOpenAlsa({44100, 2, 16}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
