// zssplay end to end, in both builds: the whole transcript and the exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "tests/programs/expected_transcripts.h"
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

// `settings` are environment settings, `input` a shell command whose output is the keyboard.
Result RunProgram(const char* program, const std::string& arguments, const std::string& settings,
                  const std::string& input) {
    std::string command = input + " | env -u ZSS_KEYS ZSS_AUDIO=none " + settings + " '" + program + "' " + arguments;
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    int status = pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    void Expect(Scenario run, const std::string& arguments, unsigned samples = 0,
                const std::string& settings = "ZSS_CLOCK=fast", const std::string& input = "true") {
        Result actual = RunProgram(Program(), arguments, settings, input);
        Expected expected = ExpectedRun(GetParam(), run, samples);
        EXPECT_EQ(actual.Output, expected.Output);
        EXPECT_EQ(actual.ExitCode, expected.ExitCode);
    }
};

TEST_P(ZssplayTest, WithoutArgumentOnlyAsksForAFile) { Expect(Scenario::NoArgument, ""); }

TEST_P(ZssplayTest, PlaysAModuleUntilTheInputEnds) {
    XmSong song;
    song.Channels = 2;
    song.Orders = {0};
    song.Patterns = {XmEmptyPattern(16, 2)};
    std::vector<uint8_t> image = XmWrite(song);
    std::string path = testing::TempDir() + "zssplay_fixture_" + std::to_string(getpid()) + ".xm";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    Expect(Scenario::WithModule, "'" + path + "' ignored-second-argument");
    std::remove(path.c_str());
}

// The demo song: thirty seconds of fast machine time and a scripted Esc, and one second of real time
// with a key from a pipe.
TEST_P(ZssplayTest, PlaysTheDemoUntilAScriptedKey) {
    Expect(Scenario::WithModule, "'" ZSS_DEMO_XM "'", 7, "ZSS_CLOCK=fast ZSS_KEYS=30:esc");
}

// FT2's rules change what plays, never what the program says.
TEST_P(ZssplayTest, SaysTheSameUnderFt2sRules) {
    Expect(Scenario::WithModule, "'" ZSS_DEMO_XM "'", 7, "ZSS_CLOCK=fast ZSS_KEYS=30:esc ZSS_RULES=ft2");
}

TEST_P(ZssplayTest, PlaysTheDemoInRealTimeUntilAPipedKey) {
    Expect(Scenario::WithModule, "'" ZSS_DEMO_XM "'", 7, "ZSS_CLOCK=real", "(sleep 1; echo x)");
}

TEST_P(ZssplayTest, MissingFileFails) { Expect(Scenario::MissingFile, "/nonexistent/zssplay/none.xm"); }

INSTANTIATE_TEST_SUITE_P(Builds, ZssplayTest, ::testing::Values(Build::Dos, Build::Os2),
                         [](const auto& info) { return info.param == Build::Dos ? "Dos" : "Os2"; });

// The Gravis card runs the periodic routine on its timer, against the program's thread reading a
// key from a pipe (under ThreadSanitizer, any race between them makes the run fail).
TEST(ZssplayGravis, PlaysOnTheCardUntilAPipedKey) {
    Result run = RunProgram(ZSSPLAY_DOS, "'" ZSS_DEMO_XM "'", "ZSS_CLOCK=fast ULTRASND=240,1,1,5,5", "printf ' '");
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* line : {"ZSS_INIT: Selected Device - Gravis Ultrasound",
                             "DEV_INIT: Starting Gravis Ultrasound output...", "PLY_PLAY: Stopping playback.",
                             "PLY_DONE: Freeing up module."})
        EXPECT_NE(std::find(run.Output.begin(), run.Output.end(), line), run.Output.end()) << line;
}

}  // namespace
