// zssrender's quality and output options: float and 24-bit frames that are the 16-bit render
// unclipped, on the demo and on every real module; a loud song's peaks kept above full scale; the
// gain after the mix; --normalize at -1 dBFS; and the combinations refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {
// Copies the raw stream into 16-bit words in the machine's own byte order. The size is halved
// rounding down, so a stray odd byte at the end is dropped; ExpectSameRender compares the counts
// of the three formats before it indexes them. memcpy is used because a string's bytes need not be
// aligned for int16_t.
std::vector<int16_t> Words(const std::string& bytes) {
    std::vector<int16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

std::vector<float> Floats(const std::string& bytes) {
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

// Builds each value from three bytes, lowest first, and stops before an incomplete group at the
// end.
std::vector<int32_t> Samples24(const std::string& bytes) {
    std::vector<int32_t> values;
    for (size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended and setting
        // the bits above it.
        const uint32_t v = static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 2])) << 16;
        // Moves bit 23 into the sign bit and shifts back, which extends the sign: bytes FF FF FF
        // give 0x00FFFFFF, then 0xFFFFFF00, then -1.
        values.push_back(static_cast<int32_t>(v << 8) >> 8);
    }
    return values;
}

// Four full-volume square waves in unison, centred: twice the 16-bit full scale.
XmSong LoudSong() {
    XmSong song = RenderTestSong(1, 16, 4);
    for (unsigned c = 0; c < 4; ++c) song.Patterns[0].At(0, c) = XmCell(note::C4, 1);
    return song;
}

// Renders `module` with `options` to a raw file of the directory; its bytes.
std::string RawRender(const std::string& dir, const std::string& module, const std::string& options) {
    // Every call writes the same out.raw, so the bytes are read back before the next render
    // replaces them.
    RenderRun run = RunZssrender(options + " -f -o out.raw " + module, dir);
    // An EXPECT, since ASSERT macros need a function returning void; after a failed render the
    // caller still gets whatever the file holds.
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return ReadFile(dir + "/out.raw");
}

// Float frames times 32768 rounded down, and 24-bit frames shifted down by 8, are the 16-bit
// frames wherever those do not clip.
void ExpectSameRender(const std::string& dir, const std::string& module, const std::string& options) {
    const std::vector<int16_t> words = Words(RawRender(dir, module, options));
    const std::vector<float> floats = Floats(RawRender(dir, module, options + " --sample-format f32"));
    const std::vector<int32_t> deep = Samples24(RawRender(dir, module, options + " --sample-format s24"));
    ASSERT_EQ(words.size(), floats.size());
    ASSERT_EQ(words.size(), deep.size());
    for (size_t i = 0; i < words.size(); ++i) {
        // floor, not a cast: a scaled value of -0.25 must become -1, as the 16-bit render rounds
        // down, while truncation would give 0.
        const double scaled = std::floor(static_cast<double>(floats[i]) * 32768.0);
        // A float peak of 2.0 scales to 65536 and is brought to 32767, so samples that clip in the
        // 16-bit render are compared too.
        const double clipped = std::clamp(scaled, -32768.0, 32767.0);
        ASSERT_EQ(words[i], clipped) << "value " << i;
        // The right shift also rounds down, and 24-bit full scale lands on 16-bit full scale:
        // 8388607 >> 8 is 32767.
        ASSERT_EQ(deep[i] >> 8, words[i]) << "value " << i;
    }
}
}  // namespace

TEST(RenderQuality, FloatAnd24BitFramesAreTheSixteenBitRenderUnclipped) {
    const std::string dir = RenderTestDirectory();
    const std::string song = WriteSong(LoudSong(), dir + "/loud.xm");
    for (const char* options : {"-s 4", "-s 4 --interpolation=sinc --ramping", "-s 4 -m --stereo=150"}) {
        SCOPED_TRACE(options);
        ExpectSameRender(dir, song, options);
        ExpectSameRender(dir, ZSS_DEMO_XM, options);
    }
}

TEST(RenderQuality, EveryRealModuleInFloatIsItsSixteenBitRender) {
    std::vector<fs::path> modules;
    std::error_code ignored;
    // With an error code, a folder that can't be opened yields no entries instead of throwing, so
    // the test is skipped below. Subfolders are not searched.
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") modules.push_back(entry.path());
    if (modules.empty()) GTEST_SKIP() << "no real modules in " ZSS_XM_FOLDER;
    const std::string dir = RenderTestDirectory();
    for (const fs::path& module : modules) {
        SCOPED_TRACE(module.string());
        ExpectSameRender(dir, module.string(), "-s 20");
    }
}

TEST(RenderQuality, FloatKeepsTheLoudSongsPeaksAboveFullScale) {
    const std::string dir = RenderTestDirectory();
    const std::string song = WriteSong(LoudSong(), dir + "/loud.xm");
    const std::vector<float> floats = Floats(RawRender(dir, song, "-s 2 --sample-format f32"));
    float peak = 0;
    for (float v : floats) peak = std::max(peak, std::fabs(v));
    // Four voices in unison come to about 2.0; anything above 1.0 already shows the float path
    // does not clip, and 1.5 leaves room for the mix.
    EXPECT_GT(peak, 1.5f);
    const std::vector<int16_t> words = Words(RawRender(dir, song, "-s 2"));
    // The same song in 16 bits must stop exactly at the largest sample value.
    EXPECT_EQ(*std::max_element(words.begin(), words.end()), 32767);
}

// The gain scales the mix: -6.02 dB halves the 16-bit render within rounding wherever that does
// not clip, and -6 dB scales it by 10^(-6/20).
TEST(RenderQuality, GainScalesTheMix) {
    const std::string dir = RenderTestDirectory();
    const std::vector<int16_t> plain = Words(RawRender(dir, ZSS_DEMO_XM, "-s 10"));
    struct Case {
        const char* Gain;
        double Factor;
    };
    // The factor is 10^(dB/20): -6.0206 gives 0.5, -6 gives about 0.501 and 3 gives about 1.413.
    for (const Case c : {Case{"-6.0206", 0.5}, Case{"-6", std::pow(10.0, -0.3)}, Case{"3", std::pow(10.0, 0.15)}}) {
        SCOPED_TRACE(c.Gain);
        const std::vector<int16_t> scaled = Words(RawRender(dir, ZSS_DEMO_XM, std::string("-s 10 --gain ") + c.Gain));
        ASSERT_EQ(scaled.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i) {
            // A sample at either limit may have been clipped, so the mix value behind it is
            // unknown and can't be scaled.
            if (plain[i] == 32767 || plain[i] == -32768) continue;
            // A gain of 3 dB can push a sample past the range: 30000 becomes about 42377, which
            // the render holds at 32767.
            const double expected = std::clamp(plain[i] * c.Factor, -32768.0, 32767.0);
            // Both renders round. The plain one is off by up to 1, which the factor multiplies,
            // and the scaled one by up to 1 more. With a factor of 0.5, a mix of 101.9 is stored
            // as 101, so 50.5 is expected, while the scaled render holds 50.
            ASSERT_NEAR(scaled[i], expected, 1.0 + c.Factor) << "value " << i;
        }
    }
}

TEST(RenderQuality, NormalizePutsThePeakAtMinusOneDecibel) {
    const std::string dir = RenderTestDirectory();
    const std::string song = WriteSong(LoudSong(), dir + "/loud.xm");
    for (const std::string& module : {song, std::string(ZSS_DEMO_XM)}) {
        SCOPED_TRACE(module);
        const std::vector<int16_t> words = Words(RawRender(dir, module, "-s 5 --normalize --interpolation=sinc"));
        int peak = 0;
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        for (int16_t w : words) peak = std::max(peak, std::abs(int{w}));
        // -1 dB is a factor of about 0.891, so the peak should be near 29204. A silent render
        // fails as well, its level being minus infinity.
        EXPECT_NEAR(20 * std::log10(peak / 32768.0), -1.0, 0.1);
        const std::vector<float> floats = Floats(RawRender(dir, module, "-s 5 --normalize --sample-format f32"));
        float top = 0;
        for (float v : floats) top = std::max(top, std::fabs(v));
        EXPECT_NEAR(20 * std::log10(top), -1.0, 0.01);
        RenderRun run = RunZssrender("-s 1 --normalize -o /dev/null " + module, dir);
        EXPECT_NE(run.Out.find("RND_GAIN: peak "), std::string::npos) << run.Out;
        // The first and last match coincide only if there is no second closing line, so a pass
        // that measures the peak must not report itself as a render.
        EXPECT_EQ(run.Out.find("RND_DONE"), run.Out.rfind("RND_DONE")) << "one render reported";
    }
}

TEST(RenderQuality, UnusableCombinationsAreRefused) {
    const std::string dir = RenderTestDirectory();
    const std::string song = WriteSong(RenderTestSong(1, 4, 1), dir + "/song.xm");
    struct Case {
        const char* Options;
        const char* Message;
    };
    // The numeric cases sit just past their limits, 201 against 200 and 61 against 60.
    const Case cases[] = {
        {"-8 --sample-format s24 -o a.wav", "-8 and --sample-format do not go together"},
        {"--sample-format f32 -o a.flac", "FLAC has no float samples"},
        {"--sample-format s24 -o a.ogg", "--sample-format does not apply to .ogg files"},
        {"--normalize --gain 3 -o a.wav", "--normalize chooses the gain itself"},
        {"--stereo=201 -o a.wav", "--stereo needs a whole number of percent from 0 to 200"},
        {"--gain 61 -o a.wav", "--gain needs a number of decibels from -60 to 60"},
        {"--interpolation=best -o a.wav", "--interpolation takes nearest, linear, cubic or sinc"},
        {"--sample-format s32 -o a.wav", "--sample-format takes s16, s24 or f32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options);
        RenderRun run = RunZssrender(std::string(c.Options) + " " + song, dir);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
    // All cases share one directory, so a single check after the loop shows that none of them left
    // an a.wav behind.
    EXPECT_FALSE(fs::exists(dir + "/a.wav"));
}

// The sound files carry the sample format in their headers, as a reader takes it.
TEST(RenderQuality, SoundFilesOfEachSampleFormat) {
    const std::string dir = RenderTestDirectory();
    const std::string song = WriteSong(RenderTestSong(1, 8, 1), dir + "/song.xm");
    struct Case {
        const char* Options;
        const char* File;
        size_t Bytes;  // data bytes of 0.5 s stereo
    };
    // Half a second at 44100 Hz is 22050 frames; two channels take 6 bytes a frame in s24 (132300
    // in all) and 8 in f32 (176400). Zero marks the FLAC case, whose compressed size is not fixed.
    for (const Case& c : {Case{"--sample-format s24", "a.wav", 22050 * 6}, Case{"--sample-format f32", "b.wav", 22050 * 8},
                          Case{"--sample-format s24", "c.flac", 0}}) {
        SCOPED_TRACE(c.File);
        RenderRun run = RunZssrender(std::string("-s 0.5 ") + c.Options + " -f -o " + c.File + " " + song, dir);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::string bytes = ReadFile(dir + "/" + c.File);
        ASSERT_GT(bytes.size(), 44u);
        if (c.Bytes != 0) {
            // The chunk is searched for, as its offset depends on which chunks the header holds
            // before it. Its 32-bit length follows the four-letter tag.
            const size_t data = bytes.find("data");
            ASSERT_NE(data, std::string::npos);
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + data + 4, 4);
            EXPECT_EQ(size, c.Bytes);
        } else {
            EXPECT_EQ(bytes.substr(0, 4), "fLaC");
        }
    }
}
