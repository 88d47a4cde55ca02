// ztrplay end to end through pipes, in both builds: start-up, failures, keys and credits.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "tests/ztrplay/program_run.h"

namespace {

// Runs the player as a child program once per build and judges it by its exit code and captured
// text. Each test writes its module file if it needs one, passes arguments, piped bytes or timed
// keys to RunPlayer, and removes the file before checking, so a failed assertion leaves nothing
// behind. The Build parameter supplies both the program to run and the platform name expected in
// its banner and credits. Runs that should end normally share one check of the closing text.
struct Build {
    const char* Program;
    const char* Platform;
};

// GoogleTest finds this by argument lookup and names the platform in failure messages; otherwise
// it would dump the struct's raw bytes.
void PrintTo(const Build& build, std::ostream* out) { *out << build.Platform; }

class Ztrplay : public ::testing::TestWithParam<Build> {
protected:
    // Starts with a newline and ends with a blank line, so it can open either an exact comparison
    // or a prefix match at position 0.
    std::string Banner() const {
        return std::string("\nZTR_PLAY: Zentari's Module Player version 0.2.13 for ") + GetParam().Platform + "\n\n";
    }
};

TEST_P(Ztrplay, WithoutArgumentAsksForAModuleName) {
    PlayerRun run = RunPlayer(GetParam().Program, {});
    EXPECT_EQ(run.Output, Banner() +
                              "ZTR_PLAY: WARNING! No Module Name Specified In Command Line!\n"
                              "ZTR_PLAY: WARNING! No Internal Default Module Name Specified!\n"
                              "ZTR_PLAY: ERROR! NO MODULE NAME SPECIFIED!\n");
    EXPECT_EQ(run.ExitCode, 1);
}

TEST_P(Ztrplay, FileThatIsNotAModuleFailsBeforeAnyDevice) {
    std::string path = WriteFile("ztrplay_not_a_module", {'h', 'e', 'l', 'l', 'o', '\n'});
    PlayerRun run = RunPlayer(GetParam().Program, {path});
    std::remove(path.c_str());
    // rfind with position 0 can match only at the very start, so this is a prefix test; the text
    // after "ZSS_INIT: " is left open.
    EXPECT_EQ(run.Output.rfind(Banner() + "ZTR_PLAY: Using Specified Filename: " + path + "\n\nZSS_INIT: ", 0), 0u)
        << run.Output;
    EXPECT_NE(run.Output.find("ZSS_INIT: System initialization "), std::string::npos);
    const std::string tail = "\nZTR_PLAY: ERROR! FAILED TO LOAD MODULE!\n";
    // Guards the subtraction below: with shorter output the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(run.Output.size(), tail.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - tail.size()), tail);
    EXPECT_EQ(run.Output.find("Selecting Sound Device"), std::string::npos);
    EXPECT_EQ(run.ExitCode, 1);
}

TEST_P(Ztrplay, MoreThanThirtyTwoChannelsFailAtSampleLoading) {
    // 33 is the first count past the limit. The module itself still loads, and the failure comes
    // only after device selection, with exit code 0.
    std::string path = WriteFile("ztrplay_33_channels", XmWrite(SoundingSong(33)));
    PlayerRun run = RunPlayer(GetParam().Program, {path});
    std::remove(path.c_str());
    std::size_t loaded = run.Output.find("ZTR_PLAY: Module Successfully Loaded.\n"
                                         "ZTR_PLAY: Selecting Sound Device Automatically...\n");
    std::size_t failed = run.Output.find("ZTR_PLAY: ERROR WHILE LOADING SAMPLES!\n");
    EXPECT_NE(loaded, std::string::npos) << run.Output;
    EXPECT_NE(failed, std::string::npos) << run.Output;
    EXPECT_LT(loaded, failed);
    // "Codename" occurs in the credits, so its absence shows that this path ends without them.
    EXPECT_EQ(run.Output.find("Codename"), std::string::npos);
    EXPECT_EQ(run.ExitCode, 0);
}

// In `shape` a 9 stands for any digit and every other character for itself: "[9999/99/99]" accepts
// "[2001/02/03]" but not "[2001/2/3]", whose length differs. The cast keeps isdigit defined for
// bytes above 127.
bool AllDigits(const std::string& s, const std::string& shape) {
    if (s.size() != shape.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(s[i])) : s[i] != shape[i]) return false;
    return true;
}

// The credits, then the library's shut-down messages.
void ExpectCreditsThenShutDown(const PlayerRun& run, const char* platform) {
    EXPECT_EQ(run.ExitCode, 0);
    // The square after the newline keeps this from matching the start-up banner, which has
    // "ZTR_PLAY: " in that place.
    std::string first = std::string("\n■ Zentari's Module Player version 0.2.13 for ") + platform +
                        " - by the Zentari team\n";
    std::size_t at = run.Output.find(first);
    // A fatal assertion returns from this helper only; the calling test carries on, so a loop over
    // inputs still tries the rest.
    ASSERT_NE(at, std::string::npos) << run.Output;
    std::istringstream rest(run.Output.substr(at + first.size()));
    std::string release, compiled, toolchain, version, empty, after;
    std::getline(rest, release);
    std::getline(rest, compiled);
    std::getline(rest, toolchain);
    std::getline(rest, version);
    std::getline(rest, empty);
    const std::string releasePrefix = "■ SECOND OFFICIAL RELEASE : Codename \"Orvane\" ";
    ASSERT_EQ(release.rfind(releasePrefix, 0), 0u) << release;
    EXPECT_TRUE(AllDigits(release.substr(releasePrefix.size()), "[9999/99/99]")) << release;
    EXPECT_EQ(compiled.rfind("■ Compiled by : ", 0), 0u) << compiled;
    ASSERT_GE(compiled.size(), 12u);
    // The last 12 characters are " at " plus the eight of hh:mm:ss. What lies between prefix and
    // time varies with the build and is not compared.
    EXPECT_TRUE(AllDigits(compiled.substr(compiled.size() - 12), " at 99:99:99")) << compiled;
    EXPECT_NE(toolchain.find(" C++ Version : "), std::string::npos) << toolchain;
    EXPECT_EQ(version, "■ ZSS Version : 0.2.1");
    EXPECT_EQ(empty, "");
    // With NUL as the delimiter, getline takes all remaining lines at once, up to a NUL byte if
    // there is one.
    std::getline(rest, after, '\0');
    EXPECT_NE(after.find("output stopped."), std::string::npos) << after;
}

TEST_P(Ztrplay, KeysFromInputThenItsEndQuits) {
    std::string path = WriteFile("ztrplay_song", XmWrite(SoundingSong(4)));
    // The bytes are plus, two minuses, cursor down, cursor up and x; no Esc key is sent by itself,
    // so the end of input has to end the run.
    PlayerRun run = RunPlayer(GetParam().Program, {path, "second-argument-ignored"}, "+--\x1b[B\x1b[Ax");
    std::remove(path.c_str());
    EXPECT_NE(run.Output.find("ZTR_PLAY: Using Specified Filename: " + path + "\n"), std::string::npos);
    ExpectCreditsThenShutDown(run, GetParam().Platform);
}

// After the end of piped input Esc is always waiting, so the program ends from every state: the
// main loop, the quiet mode and the keys it discards, the second half of a cursor key.
TEST_P(Ztrplay, EveryPipedInputEndsTheProgram) {
    std::string path = WriteFile("ztrplay_song", XmWrite(SoundingSong(4)));
    // The explicit lengths keep the NUL bytes: built from the literal alone, "\0" would be an
    // empty string and "x\0" just "x".
    const std::string inputs[] = {"", "m", "M", "m\x1b", "m\x1bm", "mx\x1b\x1b", {"\0", 1}, {"x\0", 2}};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(testing::PrintToString(input));
        ExpectCreditsThenShutDown(RunPlayer(GetParam().Program, {path}, input), GetParam().Platform);
    }
    std::remove(path.c_str());
}

TEST_P(Ztrplay, EscInTheQuietModeReturnsAndEscAgainQuits) {
    std::string path = WriteFile("ztrplay_song", XmWrite(SoundingSong(4)));
    // Fast machine time outruns the program by far: keys ten minutes of machine time apart arrive
    // far enough apart that the quiet mode's discarding of waiting keys does not eat them.
    PlayerRun run = RunPlayer(GetParam().Program, {path}, "", "1:M 600:x 1200:esc 1800:m 2400:esc 3000:esc");
    std::remove(path.c_str());
    ExpectCreditsThenShutDown(run, GetParam().Platform);
}

// Output into a pipe or a file (./setup.sh | tee log): no screen, and one line on standard error
// says why and how the music stops.
TEST_P(Ztrplay, NoScreenIsSaidOnceOnStandardError) {
    std::string path = WriteFile("ztrplay_song", XmWrite(SoundingSong(4)));
    PlayerRun run = RunPlayer(GetParam().Program, {path}, "", "", true);
    std::remove(path.c_str());
    // Comparing the whole output also rules out a repeated notice, a banner or credits.
    EXPECT_EQ(run.Output, "ztrplay: no full screen, as standard output is not a terminal; "
                          "the music plays, Esc stops it.\n");
    EXPECT_EQ(run.ExitCode, 0);
}

// Test names may hold only letters, digits and underscores, which the platform names break with
// "-" and "/". Converting to std::string makes the comparison one of text, not of pointers.
INSTANTIATE_TEST_SUITE_P(Builds, Ztrplay,
                         ::testing::Values(Build{ZTRPLAY_DOS, "DOS-GO32V2"}, Build{ZTRPLAY_OS2, "OS/2-EMX"}),
                         [](const auto& test) { return std::string(test.param.Program) == ZTRPLAY_DOS ? "Dos" : "Os2"; });

}  // namespace
