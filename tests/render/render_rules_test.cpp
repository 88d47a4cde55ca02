// zssrender --rules: the player's rules from the command line.
#include <gtest/gtest.h>

#include <string>

#include "tests/render/render_fixture.h"

// An instrument number alone on row 2 restarts the falling envelope under FT2's rules only.
static XmSong EnvelopeSong() {
    XmSong song = RenderTestSong(1, 4, 1);
    XmEnvelope& e = song.Instruments[0].VolumeEnvelope;
    e.Points = {{0, 64}, {6, 0}};
    e.Flags = 1;
    song.Patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    song.Patterns[0].At(2, 0) = {0, 1, 0, 0, 0};
    return song;
}

static std::string TraceOf(const std::string& options, const std::string& dir) {
    RenderRun run = RunZssrender(options + " --trace -o out.wav song.xm", dir);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::string trace;
    for (size_t at = run.Err.find("tick="); at != std::string::npos; at = run.Err.find("tick=", at + 1))
        trace += run.Err.substr(at, run.Err.find('\n', at) - at) + "\n";
    return trace;
}

TEST(RenderRules, Ft2RulesChangeWhatPlaysAndSystemIsTheDefault) {
    std::string dir = RenderTestDirectory();
    WriteSong(EnvelopeSong(), dir + "/song.xm");
    std::string plain = TraceOf("", dir);
    ASSERT_NE(plain, "");
    EXPECT_EQ(TraceOf("--rules=system", dir), plain);
    EXPECT_NE(TraceOf("--rules=ft2", dir), plain);
    RenderRun run = RunZssrender("--rules=amiga song.xm", dir);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("--rules= takes system or ft2"), std::string::npos) << run.Err;
}
