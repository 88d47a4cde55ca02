// zssrender's control options: --info, --start against the tail of a whole render, --loops,
// -q, --mute and --solo, --stems adding up to the mix, and an existing output kept without -f.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {
// Three channels with notes of their own, a named instrument and a song that repeats after
// two orders.
XmSong ControlSong() {
    XmSong song = RenderTestSong(2, 16, 3);
    song.Name = "control song";
    song.Tracker = "FastTracker v2.00   ";
    song.Instruments[0].Name = "square\x1b[2J";
    for (unsigned p = 0; p < 2; ++p) {
        song.Patterns[p].At(0, 0) = {static_cast<uint8_t>(49 + p), 1, 0x10 + 40, 0, 0};
        song.Patterns[p].At(3, 1) = {61, 1, 0x10 + 30, 0, 0};
        song.Patterns[p].At(7, 2) = {37, 1, 0x10 + 50, 0, 0};
    }
    return song;
}

std::vector<int16_t> Points(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<int16_t> points(bytes.size() / 2);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return points;
}

class RenderControl : public testing::Test {
protected:
    std::string Dir;
    void SetUp() override {
        Dir = RenderTestDirectory();
        WriteSong(ControlSong(), Dir + "/song.xm");
    }
    RenderRun Run(const std::string& arguments) { return RunZssrender(arguments, Dir); }
};
}  // namespace

TEST_F(RenderControl, InfoTellsTheFactsAndRendersNothing) {
    const RenderRun run = Run("--info song.xm");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Two orders of 16 rows at speed 6, 125 BPM: 32 x 6 x 20 ms.
    EXPECT_EQ(run.Out,
              "song.xm\n"
              "  name: control song\n"
              "  tracker: FastTracker v2.00\n"
              "  format version: 1.04\n"
              "  channels: 3\n"
              "  patterns: 2\n"
              "  instruments: 1\n"
              "      1 square\\x1b[2J\n"
              "  song length: 2 orders\n"
              "  duration: 0:03.840\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_FALSE(fs::exists(Dir + "/song.wav"));
    const RenderRun missing = Run("--info song.xm missing.xm");
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("cannot load missing.xm"), std::string::npos) << missing.Err;
}

// --start gives the tail of the whole render to the byte, and --loops N passes.
TEST_F(RenderControl, StartAndLoops) {
    ASSERT_EQ(Run("-q -o whole.raw song.xm").ExitCode, 0);
    const std::string whole = ReadFile(Dir + "/whole.raw");
    ASSERT_NEAR(static_cast<double>(whole.size() / 4) / 44100, 3.84, 0.001);
    for (const char* start : {"0.5", "1.234", "3.8"}) {
        SCOPED_TRACE(start);
        const RenderRun run = Run(std::string("-q -f --start ") + start + " -o tail.raw song.xm");
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const std::size_t at = static_cast<std::size_t>(std::llround(std::atof(start) * 44100)) * 4;
        EXPECT_TRUE(ReadFile(Dir + "/tail.raw") == whole.substr(at));
    }
    const RenderRun past = Run("-f --start 100 -o tail.raw song.xm");
    EXPECT_EQ(past.ExitCode, 0) << past.Err;
    EXPECT_EQ(fs::file_size(Dir + "/tail.raw"), 0u);

    ASSERT_EQ(Run("-q --loops 3 -o three.raw song.xm").ExitCode, 0);
    // What a looping render plays, up to where the third pass ends.
    const std::string three = ReadFile(Dir + "/three.raw");
    EXPECT_NEAR(static_cast<double>(three.size()), 3.0 * static_cast<double>(whole.size()), 3 * 44 * 4);
    ASSERT_EQ(Run("-q -s 20 -o looping.raw song.xm").ExitCode, 0);
    EXPECT_TRUE(three == ReadFile(Dir + "/looping.raw").substr(0, three.size()));
    ASSERT_EQ(Run("-q --loops 3 -s 1 -o second.raw song.xm").ExitCode, 0);
    EXPECT_EQ(fs::file_size(Dir + "/second.raw"), 44100u * 4);
}

// The stems add up to the mix, --solo 2 is stem 2, and muting every channel is silence.
TEST_F(RenderControl, StemsSolosAndMutes) {
    ASSERT_EQ(Run("-q -o mix.raw song.xm").ExitCode, 0);
    const RenderRun stems = Run("--stems -o part.raw song.xm");
    ASSERT_EQ(stems.ExitCode, 0) << stems.Err;
    EXPECT_NE(stems.Out.find("to part-03.raw"), std::string::npos) << stems.Out;
    const std::vector<int16_t> mix = Points(Dir + "/mix.raw");
    std::vector<std::vector<int16_t>> parts;
    for (const char* name : {"part-01.raw", "part-02.raw", "part-03.raw"}) parts.push_back(Points(Dir + "/" + name));
    EXPECT_FALSE(fs::exists(Dir + "/part-04.raw"));
    std::size_t heard = 0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        int sum = 0, sounding = 0;
        for (const auto& part : parts) {
            ASSERT_EQ(part.size(), mix.size());
            sum += part[i];
            sounding += part[i] != 0;
        }
        // Each stem drops the fraction below its last bit; the mix drops it once.
        ASSERT_LE(std::abs(sum - mix[i]), 2) << i;
        heard += sounding >= 2;
    }
    EXPECT_GT(heard, mix.size() / 4);

    ASSERT_EQ(Run("-q --solo 2 -o solo.raw song.xm").ExitCode, 0);
    EXPECT_TRUE(ReadFile(Dir + "/solo.raw") == ReadFile(Dir + "/part-02.raw"));
    ASSERT_EQ(Run("-q --mute 1,3 -o muted.raw song.xm").ExitCode, 0);
    EXPECT_TRUE(ReadFile(Dir + "/muted.raw") == ReadFile(Dir + "/part-02.raw"));
    ASSERT_EQ(Run("-q --mute 1-3 -o none.raw song.xm").ExitCode, 0);
    const std::vector<int16_t> none = Points(Dir + "/none.raw");
    EXPECT_EQ(none.size(), mix.size());
    for (int16_t value : none) ASSERT_EQ(value, 0);
    // --stems --solo writes the stems of the channels played alone.
    ASSERT_EQ(Run("-q --stems --solo 3 -o only.raw song.xm").ExitCode, 0);
    EXPECT_TRUE(fs::exists(Dir + "/only-03.raw"));
    EXPECT_FALSE(fs::exists(Dir + "/only-01.raw"));
}

TEST_F(RenderControl, AnExistingFileIsKeptUnlessForced) {
    WriteBytes(Dir + "/song.wav", {'k', 'e', 'p', 't'});
    const RenderRun kept = Run("song.xm");
    EXPECT_EQ(kept.ExitCode, 1);
    EXPECT_EQ(kept.Err, "zssrender: song.wav exists; it is kept (-f replaces it)\n");
    EXPECT_EQ(ReadFile(Dir + "/song.wav"), "kept");
    const RenderRun forced = Run("-f song.xm");
    EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
    EXPECT_GT(fs::file_size(Dir + "/song.wav"), 4u);
    const RenderRun stem = Run("--stems song.xm");
    EXPECT_EQ(stem.ExitCode, 0) << stem.Err;
    // The same command once more finds its own stems there and keeps them.
    const RenderRun second = Run("--stems song.xm");
    EXPECT_EQ(second.ExitCode, 1);
    EXPECT_NE(second.Err.find("song-02.wav exists"), std::string::npos) << second.Err;
}

// -q leaves errors alone; without a terminal no progress line is drawn.
TEST_F(RenderControl, QuietPrintsErrorsAlone) {
    const RenderRun quiet = Run("-q song.xm missing.xm");
    EXPECT_EQ(quiet.ExitCode, 1);
    EXPECT_EQ(quiet.Out, "");
    EXPECT_EQ(quiet.Err, "zssrender: cannot load missing.xm: cannot open the file: No such file or directory\n");
    const RenderRun plain = Run("-f song.xm");
    EXPECT_NE(plain.Out.find("RND_DONE"), std::string::npos);
    EXPECT_EQ(plain.Err, "");
}

struct ListCase {
    const char* Arguments;
    const char* Message;
};

TEST_F(RenderControl, ListsAndNumbersThatCannotBeUsedAreRefused) {
    const ListCase cases[] = {
        {"--mute 0 song.xm", "--mute needs channels from 1 to 32"},
        {"--mute 33 song.xm", "--mute needs channels from 1 to 32"},
        {"--solo 3-1 song.xm", "--solo needs channels from 1 to 32"},
        {"--solo 1,,2 song.xm", "--solo needs channels from 1 to 32"},
        {"--mute 1- song.xm", "--mute needs channels from 1 to 32"},
        {"--loops 0 song.xm", "--loops needs a whole number from 1 to 1000"},
        {"--loops 1.5 song.xm", "--loops needs"},
        {"--start -1 song.xm", "--start needs a number of seconds"},
        {"--stems -o - song.xm", "--stems writes files"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.Arguments);
        const RenderRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(Dir + "/song.wav"));
    }
}
