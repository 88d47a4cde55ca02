// zssplay end to end, in both builds: the whole transcript and the exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/programs/expected_transcripts.h"
#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tools/xmwriter/xm_writer.h"

namespace {

struct Result {
    Lines Output;
    int ExitCode = -1;
};

// The parts that differ from build to build and machine to machine.
std::string Normalise(std::string line) {
    line = std::regex_replace(line, std::regex(R"(\[\d{4}/\d{2}/\d{2}\])"), "[<date>]");
    line = std::regex_replace(line, std::regex(R"(^(ZSS_INIT: Compiled by : ).* at \d{2}:\d{2}:\d{2}$)"),
                              "$1<builder> at <time>");
    line = std::regex_replace(line, std::regex(R"(^ZSS_INIT: \S+ C\+\+ Version : \d+\.\d+\.\d+$)"),
                              "ZSS_INIT: <toolchain>");
    return line;
}

// `settings` on top of fast machine time and no sound; `input` is standard input, which comes
// `inputDelayMs` after the start when that is given.
Result RunZssplay(const char* program, std::vector<std::string> arguments, std::vector<std::string> settings,
                  const std::string& input = "", int inputDelayMs = 0) {
    ChildCommand command;
    command.Arguments = {program};
    command.Arguments.insert(command.Arguments.end(), arguments.begin(), arguments.end());
    command.Settings = {"ZSS_AUDIO=none"};
    command.Settings.insert(command.Settings.end(), settings.begin(), settings.end());
    command.Input = input;
    command.InputDelayMs = inputDelayMs;
    ProgramRun run = RunProgram(command);
    Result result;
    result.ExitCode = run.End.Code;
    const std::string& text = run.Out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.Output.push_back(Normalise(text.substr(start, end - start)));
    if (start < text.size()) result.Output.push_back(text.substr(start) + "<unended>");
    return result;
}

class ZssplayTest : public ::testing::TestWithParam<Build> {
protected:
    const char* Program() const { return GetParam() == Build::Dos ? ZSSPLAY_DOS : ZSSPLAY_OS2; }
    // By default fast machine time, no scripted keys, and no input: its end is the key that stops.
    void Expect(Scenario run, std::vector<std::string> arguments, unsigned samples = 0,
                std::vector<std::string> settings = {"ZSS_CLOCK=fast"}, const std::string& input = "",
                int inputDelayMs = 0) {
        Result actual = RunZssplay(Program(), std::move(arguments), std::move(settings), input, inputDelayMs);
        Expected expected = ExpectedRun(GetParam(), run, samples);
        EXPECT_EQ(actual.Output, expected.Output);
        EXPECT_EQ(actual.ExitCode, expected.ExitCode);
    }
};

TEST_P(ZssplayTest, WithoutArgumentOnlyAsksForAFile) { Expect(Scenario::NoArgument, {}); }

TEST_P(ZssplayTest, PlaysAModuleUntilTheInputEnds) {
    XmSong song;
    song.Channels = 2;
    song.Orders = {0};
    song.Patterns = {XmEmptyPattern(16, 2)};
    std::string path = WriteBytes(testing::TempDir() + "zssplay_fixture_" + std::to_string(getpid()) + ".xm", XmWrite(song));
    Expect(Scenario::WithModule, {path, "ignored-second-argument"});
    std::remove(path.c_str());
}

// The demo song: thirty seconds of fast machine time and a scripted Esc, and one second of real time
// with a key from a pipe.
TEST_P(ZssplayTest, PlaysTheDemoUntilAScriptedKey) {
    Expect(Scenario::WithModule, {ZSS_DEMO_XM}, 7, {"ZSS_CLOCK=fast", "ZSS_KEYS=30:esc"});
}

// FT2's rules change what plays, never what the program says.
TEST_P(ZssplayTest, SaysTheSameUnderFt2sRules) {
    Expect(Scenario::WithModule, {ZSS_DEMO_XM}, 7, {"ZSS_CLOCK=fast", "ZSS_KEYS=30:esc", "ZSS_RULES=ft2"});
}

TEST_P(ZssplayTest, PlaysTheDemoInRealTimeUntilAPipedKey) {
    Expect(Scenario::WithModule, {ZSS_DEMO_XM}, 7, {"ZSS_CLOCK=real"}, "x\n", 1000);
}

TEST_P(ZssplayTest, MissingFileFails) { Expect(Scenario::MissingFile, {"/nonexistent/zssplay/none.xm"}); }

INSTANTIATE_TEST_SUITE_P(Builds, ZssplayTest, ::testing::Values(Build::Dos, Build::Os2),
                         [](const auto& test) { return test.param == Build::Dos ? "Dos" : "Os2"; });

// The Gravis card runs the periodic routine on its timer, against the program's thread reading a
// key from a pipe (under ThreadSanitizer, any race between them makes the run fail).
TEST(ZssplayGravis, PlaysOnTheCardUntilAPipedKey) {
    Result run = RunZssplay(ZSSPLAY_DOS, {ZSS_DEMO_XM}, {"ZSS_CLOCK=fast", "ULTRASND=240,1,1,5,5"}, " ");
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* line : {"ZSS_INIT: Selected Device - Gravis Ultrasound",
                             "DEV_INIT: Starting Gravis Ultrasound output...", "PLY_PLAY: Stopping playback.",
                             "PLY_DONE: Freeing up module."})
        EXPECT_NE(std::find(run.Output.begin(), run.Output.end(), line), run.Output.end()) << line;
}

}  // namespace
