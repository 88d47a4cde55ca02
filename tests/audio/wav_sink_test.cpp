#include <gtest/gtest.h>
#include <sndfile.h>

#include <vector>

#include "platform/audio/audio_sink.h"
#include "tests/audio/audio_test_config.h"

struct WavCase {
    ZSS_AudioFormat Format;
    unsigned Frames;
};

class WavSinkTest : public testing::TestWithParam<WavCase> {};

// What the file holds must be what was written, point for point, at the rate and width given.
TEST_P(WavSinkTest, FileReadsBackAsWritten) {
    const WavCase& c = GetParam();
    std::string path = AudioTestDirectory() + "/out.wav";
    std::vector<char> frames = TestFrames(c.Format, c.Frames);

    ZSS_AudioSink* sink = ZSS_AudioOpenWav(path.c_str(), c.Format);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(ZSS_AudioSinkKind(sink), ZSS_AudioKind::Wav);
    // Two writes of odd sizes, so a block boundary inside the sink's own chunks is crossed.
    unsigned first = c.Frames / 3;
    unsigned frameBytes = c.Format.Channels * c.Format.Bits / 8;
    ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data(), first));
    ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data() + first * frameBytes, c.Frames - first));
    EXPECT_EQ(ZSS_AudioFramesWritten(sink), c.Frames);
    ZSS_AudioClose(sink);

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, static_cast<int>(c.Format.Rate));
    EXPECT_EQ(info.channels, c.Format.Channels);
    EXPECT_EQ(info.frames, static_cast<sf_count_t>(c.Frames));
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.Format.Bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    std::vector<short> points(static_cast<std::size_t>(c.Frames) * c.Format.Channels);
    EXPECT_EQ(sf_readf_short(file, points.data(), c.Frames), static_cast<sf_count_t>(c.Frames));
    sf_close(file);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Stereo frames arrive right channel first and are stored left first.
        std::size_t j = c.Format.Channels == 2 ? i ^ 1 : i;
        int expected = c.Format.Bits == 16
                           ? static_cast<int16_t>(static_cast<uint8_t>(frames[2 * j]) |
                                                  static_cast<uint8_t>(frames[2 * j + 1]) << 8)
                           : (static_cast<uint8_t>(frames[j]) - 128) * 256;
        ASSERT_EQ(points[i], expected) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WavSinkTest,
                         testing::Values(WavCase{{44100, 2, 16}, 5000}, WavCase{{22050, 1, 16}, 1},
                                         WavCase{{21739, 2, 8}, 3001}, WavCase{{8000, 1, 8}, 2500}));

TEST(WavSink, RefusesWhatItCannotWrite) {
    std::string dir = AudioTestDirectory();
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/missing/out.wav").c_str(), {44100, 2, 16}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {44100, 3, 16}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {44100, 2, 12}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {0, 2, 16}), nullptr);
}
