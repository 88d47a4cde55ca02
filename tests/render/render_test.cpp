#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/riff_header.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"

static constexpr double ClockRate = 1193180.0;

struct SecondsCase {
    const char* Options;
    int Rate;
    int Channels;
    int Bits;
    long long Frames;
};

class RenderSeconds : public testing::TestWithParam<SecondsCase> {};

// --seconds gives exactly that many frames, also past the song's end; the raw stream carries the
// very bytes of the WAV file's data and nothing else.
TEST_P(RenderSeconds, WavAndRawHoldExactlyTheFrames) {
    const SecondsCase& c = GetParam();
    std::string dir = RenderTestDirectory();
    XmSong song = RenderTestSong(1, 4, 2);
    song.Patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    song.Patterns[0].At(1, 1) = {61, 1, 0, 0, 0};
    WriteSong(song, dir + "/song.xm");

    RenderRun wav = RunZssrender(std::string(c.Options) + " song.xm", dir);
    ASSERT_EQ(wav.ExitCode, 0) << wav.Err;
    WavFile facts = ReadWavFile(dir + "/song.wav");  // the default name
    ASSERT_TRUE(facts.Opened);
    EXPECT_EQ(facts.Rate, c.Rate);
    EXPECT_EQ(facts.Channels, c.Channels);
    EXPECT_EQ(facts.Frames, c.Frames);
    EXPECT_EQ(facts.Subtype, c.Bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    EXPECT_NE(wav.Out.find("RND_DONE: " + std::to_string(c.Frames) + " frames"), std::string::npos) << wav.Out;

    RenderRun raw = RunZssrender(std::string(c.Options) + " -o - song.xm", dir);
    ASSERT_EQ(raw.ExitCode, 0) << raw.Err;
    EXPECT_EQ(raw.Out.size(), static_cast<std::size_t>(c.Frames) * c.Channels * c.Bits / 8);
    EXPECT_TRUE(raw.Out == facts.Data) << "raw output differs from the WAV data";
    EXPECT_NE(raw.Err.find("RND_DONE: "), std::string::npos);
    // The song is audible, not silence.
    EXPECT_NE(raw.Out.find_first_not_of(c.Bits == 8 ? '\x80' : '\0'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderSeconds,
                         testing::Values(SecondsCase{"--seconds 1", 44100, 2, 16, 44100},
                                         SecondsCase{"--seconds 0.5 --rate 22050 --mono --8bit", 22050, 1, 8, 11025},
                                         SecondsCase{"--seconds 2.25 --rate 8000 --mono", 8000, 1, 16, 18000},
                                         SecondsCase{"--8bit --seconds 0.1", 44100, 2, 8, 4410}));

struct EndCase {
    const char* Name;
    XmSong Song;
    unsigned Ticks;  // ticks played before a row comes round again
    unsigned Bpm;
    const char* Repeat;
};

static XmSong WithSpeed(XmSong song, uint16_t speed, uint16_t bpm) {
    song.Tempo = speed;
    song.Bpm = bpm;
    return song;
}

static std::vector<EndCase> EndCases() {
    std::vector<EndCase> cases;
    cases.push_back({"OnePattern", WithSpeed(RenderTestSong(1, 4, 1), 2, 125), 8, 125, "order 0, row 0"});
    XmSong restart = WithSpeed(RenderTestSong(3, 2, 1), 3, 150);
    restart.RestartPosition = 1;
    cases.push_back({"RestartPosition", restart, 18, 150, "order 1, row 0"});
    XmSong jump = WithSpeed(RenderTestSong(2, 4, 1), 3, 125);
    jump.Patterns[1].At(3, 0) = {0, 0, 0, 0x0B, 1};  // B01: back to order 1
    cases.push_back({"JumpBack", jump, 24, 125, "order 1, row 0"});
    XmSong breakRow = WithSpeed(RenderTestSong(2, 4, 1), 1, 125);
    breakRow.Patterns[1].At(1, 0) = {0, 0, 0, 0x0D, 2};  // D02 on the last order: restart at row 2
    cases.push_back({"BreakIntoRestart", breakRow, 6, 125, "order 0, row 2"});
    return cases;
}

class RenderSongEnd : public testing::TestWithParam<EndCase> {};

// Without --seconds the render stops where the song starts over, to within one block.
TEST_P(RenderSongEnd, StopsWhenARowComesRoundAgain) {
    const EndCase& c = GetParam();
    std::string dir = RenderTestDirectory();
    WriteSong(c.Song, dir + "/song.xm");
    RenderRun run = RunZssrender("-o out.wav song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    WavFile facts = ReadWavFile(dir + "/out.wav");
    ASSERT_TRUE(facts.Opened);
    double expected = c.Ticks * std::floor(5965900.0 / (2 * c.Bpm)) * 44100 / ClockRate;
    EXPECT_NEAR(static_cast<double>(facts.Frames), expected, 44.0);
    EXPECT_NE(run.Out.find(std::string("; the song repeats from ") + c.Repeat), std::string::npos) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Songs, RenderSongEnd, testing::ValuesIn(EndCases()),
                         [](const testing::TestParamInfo<EndCase>& test) { return test.param.Name; });

// One line per tick, counted from 0, with the row being played and each channel's note, base
// period and final volume and panning.
TEST(RenderTrace, OneLinePerTickInTheTraceFormat) {
    std::string dir = RenderTestDirectory();
    XmSong song = WithSpeed(RenderTestSong(1, 4, 2), 3, 150);
    song.Patterns[0].At(0, 0) = {49, 1, 0x30, 0, 0};  // C-4 at volume 32
    song.Patterns[0].At(2, 1) = {61, 1, 0, 0x08, 0xFF};  // C-5, panned hard
    WriteSong(song, dir + "/song.xm");
    RenderRun run = RunZssrender("--trace -o out.wav song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    std::regex format(R"(tick=(\d+) ord=0 pat=0 row=(\d+) speed=3 bpm=150 \|(\d+,\d+,\d+,\d+) \|(\d+,\d+,\d+,\d+))");
    std::vector<std::string> trace;
    for (const std::string& line : SplitLines(run.Err))
        if (line.rfind("tick=", 0) == 0) trace.push_back(line);
    ASSERT_EQ(trace.size(), 12u) << run.Err;
    for (unsigned i = 0; i < trace.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(trace[i], m, format)) << trace[i];
        EXPECT_EQ(std::stoul(m[1]), i);
        EXPECT_EQ(std::stoul(m[2]), i / 3);
        EXPECT_EQ(m[3].str(), "49,4608,32,128") << trace[i];
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(trace[6], m, format));
    EXPECT_EQ(m[4].str(), "61,3840,64,255") << trace[6];
    // Trace lines stay off standard output, which keeps the library's lines.
    EXPECT_EQ(run.Out.find("tick="), std::string::npos);
}

struct LengthCase {
    const char* Name;
    const char* Options;
    const char* Form;  // what the header starts with
    int Type;          // what libsndfile reads the file as
};

class RenderLength : public testing::TestWithParam<LengthCase> {};

// A render longer than a plain WAV can count is RF64 from its first byte; a shorter one stays a
// plain WAV. A file-size limit cuts each render short, so that no gigabytes are written, and
// zssrender says why it stopped.
TEST_P(RenderLength, Rf64OnlyPastWhatAPlainWavCanCount) {
    const LengthCase& c = GetParam();
    std::string dir = RenderTestDirectory();
    WriteSong(RenderTestSong(1, 4, 1), dir + "/song.xm");
    ChildCommand command;
    command.Arguments = {ZSSRENDER, "-o", "long.wav", "song.xm"};
    std::istringstream options(c.Options);
    for (std::string word; options >> word;) command.Arguments.insert(command.Arguments.end() - 1, word);
    command.Directory = dir;
    command.ErrPath = dir + "/stderr";
    command.FileSizeLimit = 1 << 20;
    ChildEnd end = RunChild(command);
    std::string err = ReadFile(command.ErrPath);
    EXPECT_EQ(end.Code, 1) << err;
    EXPECT_NE(err.find("zssrender: writing long.wav failed: File too large\n"), std::string::npos) << err;
    EXPECT_EQ(ReadRiffHeader(dir + "/long.wav").Form, c.Form);
    const WavFile file = ReadWavFile(dir + "/long.wav");
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.Major, c.Type);
    EXPECT_GT(file.Frames, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, RenderLength,
    testing::Values(LengthCase{"Stereo17000s", "--seconds 17000 --rate 65535", "RF64", SF_FORMAT_RF64},
                    LengthCase{"Stereo16000s", "--seconds 16000 --rate 65535", "RIFF", SF_FORMAT_WAV},
                    LengthCase{"Mono17000s", "--seconds 17000 --rate 65535 --mono", "RIFF", SF_FORMAT_WAV},
                    LengthCase{"ADayAt12500Hz", "--seconds 86400 --rate 12500", "RF64", SF_FORMAT_RF64}),
    [](const testing::TestParamInfo<LengthCase>& test) { return test.param.Name; });
