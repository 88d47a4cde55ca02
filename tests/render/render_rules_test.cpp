// zssrender --rules: the player's rules from the command line.
#include <gtest/gtest.h>

#include <string>

#include "core/pattern_commands.h"
#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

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
    RenderRun run = RunZssrender(options + " --trace -f -o out.wav song.xm", dir);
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

// The first frame a note on row `row` sounds, in a mono 16-bit render at `rate` (speed 1).
static long FirstSoundingFrame(const std::string& rules, unsigned rate, unsigned bpm, unsigned row) {
    XmSong song = RenderTestSong(1, 8, 1);
    song.Tempo = 1;
    song.Bpm = static_cast<uint16_t>(bpm);
    song.Patterns[0].At(static_cast<uint16_t>(row), 0) = {note::C4, 1, vol::Empty, 0, 0};
    const std::string dir = RenderTestDirectory();
    WriteSong(song, dir + "/song.xm");
    RenderRun run = RunZssrender("--rules=" + rules + " -m -s 1 -r " + std::to_string(rate) + " -o out.raw song.xm", dir);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::string pcm = ReadFile(dir + "/out.raw");
    for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        if (pcm[i] != 0 || pcm[i + 1] != 0) return static_cast<long>(i / 2);
    return -1;
}

// FT2's ticks are whole frames, rate * 5 / (2 * BPM) with the fraction dropped; the system's fall
// on the 1 ms grid. A tick longer than the device's largest block is mixed in pieces.
TEST(RenderRules, Ft2TicksAreWholeFramesOfFt2sLength) {
    struct Case {
        unsigned Rate, Bpm, Row;
        long Ft2Start;  // Row * the tick's frames
    };
    for (const Case& c : {Case{44100, 144, 4, 4 * 765}, Case{44100, 125, 3, 3 * 882}, Case{65000, 32, 2, 2 * 5078}}) {
        EXPECT_EQ(FirstSoundingFrame("ft2", c.Rate, c.Bpm, c.Row), c.Ft2Start) << c.Rate << " Hz, " << c.Bpm << " BPM";
        const long system = FirstSoundingFrame("system", c.Rate, c.Bpm, c.Row);
        EXPECT_EQ(system % (c.Rate / 1000), 0) << "the system's ticks start 1 ms blocks";
    }
    EXPECT_NE(FirstSoundingFrame("system", 44100, 144, 4), 4 * 765);
}
