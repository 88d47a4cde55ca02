// The C interface's quality settings and float frames: zssrender's bytes for the same settings,
// float frames that are the 16-bit frames unclipped, and settings refused once output runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/library/library_fixture.h"

namespace {
// Checks the C interface's interpolation, ramping, stereo separation and float frames by rendering
// songs and comparing samples. Settings go on a newly opened song before its first frames, because
// a render fixes them. One test compares the bytes with zssrender's output, another ties float
// samples to 16-bit ones through a floor and a clip, and the last walks one song from accepted
// settings to refused ones.
class LibraryQualityTest : public LibraryApiTest {};

// Gathers interleaved samples until limit frames are reached, the song ends or a call fails; a
// failure is recorded but the samples so far are still returned. The last request shrinks to what
// is left: with 441000 frames in chunks of 777, 567 full calls leave 441.
std::vector<float> RenderFloats(zss_song song, unsigned channels, std::size_t chunk, std::size_t limit) {
    std::vector<float> all;
    std::vector<float> buffer(chunk * channels);
    while (all.size() < limit * channels) {
        const std::size_t left = limit - all.size() / channels;
        const long n = zss_render_float(song, buffer.data(), left < chunk ? left : chunk);
        EXPECT_GE(n, 0) << zss_last_error();
        if (n <= 0) break;
        // n counts frames, so n * channels samples are valid; the rest of the buffer may hold an
        // earlier call's data.
        all.insert(all.end(), buffer.begin(), buffer.begin() + n * channels);
    }
    return all;
}
}  // namespace

// Each setting through the interface gives zssrender's bytes for its options.
TEST_F(LibraryQualityTest, SettingsGiveZssrendersBytes) {
    struct Case {
        const char* Options;
        int Interpolation;
        int Ramping;
        unsigned Separation;
    };
    // An option left out of the string is matched by an explicit value here: nearest, ramping 0 or
    // separation 100. The cases therefore also pin zssrender's defaults.
    const Case cases[] = {{"--interpolation=sinc --ramping", ZSS_INTERPOLATION_SINC, 1, 100},
                          {"--interpolation=linear --stereo=50", ZSS_INTERPOLATION_LINEAR, 0, 50},
                          {"--interpolation=cubic --stereo=200", ZSS_INTERPOLATION_CUBIC, 0, 200},
                          {"--ramping --stereo=0", ZSS_INTERPOLATION_NEAREST, 1, 0}};
    const Output output{44100, 2, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        zss_song song = 0;
        ASSERT_EQ(zss_open_file(ZSS_DEMO_XM, &song), ZSS_OK) << zss_last_error();
        EXPECT_EQ(zss_set_interpolation(song, c.Interpolation), ZSS_OK) << zss_last_error();
        EXPECT_EQ(zss_set_ramping(song, c.Ramping), ZSS_OK);
        EXPECT_EQ(zss_set_stereo_separation(song, c.Separation), ZSS_OK);
        const std::string pcm = RenderAll(song, output, 4000, 8 * 44100);
        EXPECT_EQ(zss_close(song), ZSS_OK);
        const std::string expected = ZssrenderRaw(ZSS_DEMO_XM, ZssrenderArguments(output) + " -s 8 " + c.Options);
        ASSERT_EQ(pcm.size(), expected.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print both binary streams.
        EXPECT_TRUE(pcm == expected);
    }
}

// Float frames are the 16-bit frames before their clipping: the 16-bit sample is the float times
// 32768 rounded down; and a song rendering floats hands zss_render the same bytes as before.
TEST_F(LibraryQualityTest, FloatFramesAreTheSixteenBitFramesUnclipped) {
    for (int interpolation : {ZSS_INTERPOLATION_NEAREST, ZSS_INTERPOLATION_SINC}) {
        SCOPED_TRACE(interpolation);
        const Output output{44100, 2, 16};
        zss_song plain = 0, floats = 0, mixed = 0;
        ASSERT_EQ(zss_open_file(ZSS_DEMO_XM, &plain), ZSS_OK);
        ASSERT_EQ(zss_open_file(ZSS_DEMO_XM, &floats), ZSS_OK);
        ASSERT_EQ(zss_open_file(ZSS_DEMO_XM, &mixed), ZSS_OK);
        for (zss_song s : {plain, floats, mixed}) ASSERT_EQ(zss_set_interpolation(s, interpolation), ZSS_OK);
        const std::string pcm = RenderAll(plain, output, 1000, 10 * 44100);
        // Chunks of 777 against 1000 above put the call boundaries at different frames.
        const std::vector<float> f = RenderFloats(floats, 2, 777, 10 * 44100);
        ASSERT_EQ(f.size() * 2, pcm.size());
        std::size_t clipped = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            int16_t word;
            std::memcpy(&word, pcm.data() + 2 * i, 2);
            // Floor and a plain cast differ below zero: a scaled value of -0.5 becomes -1, where
            // truncation would give 0.
            const double scaled = std::floor(static_cast<double>(f[i]) * 32768.0);
            // Must come before the cast, which is undefined for values outside int16_t. A float of
            // 1.0 scales to 32768 and is clipped to 32767, while -1.0 gives -32768 and still fits.
            if (scaled > 32767 || scaled < -32768) {
                ++clipped;
                EXPECT_EQ(word, scaled > 0 ? 32767 : -32768);
            } else {
                ASSERT_EQ(word, static_cast<int16_t>(scaled)) << "sample " << i;
            }
        }
        // Keeps the exact comparison covering nearly all samples; an empty render fails here too,
        // as 0 is not below 0.
        EXPECT_LT(clipped, f.size() / 100);
        // Float frames chosen (0 frames render nothing), then 16-bit frames converted from them.
        EXPECT_EQ(zss_render_float(mixed, nullptr, 0), 0);
        EXPECT_TRUE(RenderAll(mixed, output, 1000, 10 * 44100) == pcm);
        for (zss_song s : {plain, floats, mixed}) EXPECT_EQ(zss_close(s), ZSS_OK);
    }
}

TEST_F(LibraryQualityTest, SettingsRefusedOutOfRangeAndOnceOutputRuns) {
    OpenSong(ShortSong());
    EXPECT_EQ(zss_set_interpolation(Song, 4), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_set_interpolation(Song, -1), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_set_stereo_separation(Song, 201), ZSS_ERROR_ARGUMENT);
    // 200 is the highest separation accepted, next to the refused 201.
    EXPECT_EQ(zss_set_stereo_separation(Song, 200), ZSS_OK);
    uint8_t buffer[4096];
    ASSERT_EQ(zss_render(Song, buffer, 100), 100);
    // The values from here on are in range, so the error can only come from the song's state.
    EXPECT_EQ(zss_set_interpolation(Song, ZSS_INTERPOLATION_SINC), ZSS_ERROR_STATE);
    EXPECT_EQ(zss_set_ramping(Song, 1), ZSS_ERROR_STATE);
    EXPECT_EQ(zss_set_stereo_separation(Song, 100), ZSS_ERROR_STATE);
    float floats[256];
    EXPECT_EQ(zss_render_float(Song, floats, 10), ZSS_ERROR_STATE);
    EXPECT_NE(std::string(zss_last_error()).find("zss_render_float"), std::string::npos);
    // The refused calls leave the song able to go on in 16 bits.
    EXPECT_EQ(zss_render(Song, buffer, 100), 100);
    for (zss_song closed : {zss_song{0}, zss_song{12345}}) {
        EXPECT_EQ(zss_set_interpolation(closed, 0), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_ramping(closed, 0), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_stereo_separation(closed, 100), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_render_float(closed, floats, 1), ZSS_ERROR_NOT_OPEN);
    }
}
