// A module the players cannot load: after the player's own line, the loader's reason on standard
// error, as zssrender gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tools/xmwriter/xm_writer.h"

namespace {

// What differs from player to player in the expected ending of the output; the test builds the
// rest the same way for every program.
struct PlayerCase {
    const char* Program;
    const char* Name;  // as it names itself
    const char* FailedLine;
};

const PlayerCase Players[] = {
    {ZSSPLAY_DOS, "zssplay", "PLY_FAIL: Failed to load module!"},
    {ZSSPLAY_OS2, "zssplay", "PLY_FAIL: Failed to load module!"},
    {ZTRPLAY_DOS, "ztrplay", "ZTR_PLAY: ERROR! FAILED TO LOAD MODULE!"},
    {ZTRPLAY_OS2, "ztrplay", "ZTR_PLAY: ERROR! FAILED TO LOAD MODULE!"},
};

TEST(LoadFailure, ThePlayersGiveTheLoadersReason) {
    const std::string dir = TestDirectory("zss-load-");
    XmSong song;
    song.Patterns = {XmEmptyPattern(4, 2)};
    song.Orders = {0};
    // This image is only a source of bytes for the cut file below, which takes its first 100; an
    // XM file header is longer than that, so the cut falls inside it.
    const std::vector<uint8_t> image = XmWrite(song);
    struct FileCase {
        std::string Path;
        const char* Reason;
    };
    // WriteBytes gives the path back, so the two bad files are written while this table is built;
    // missing.xm is only named.
    const FileCase files[] = {
        {dir + "/missing.xm", "cannot open the file: No such file or directory"},
        {WriteBytes(dir + "/text.xm", std::vector<uint8_t>(300, 'A')), "no loader knows the file's format"},
        {WriteBytes(dir + "/cut.xm", std::vector<uint8_t>(image.begin(), image.begin() + 100)),
         "the file header is cut short"},
    };
    for (const PlayerCase& player : Players) {
        for (const FileCase& file : files) {
            SCOPED_TRACE(std::string(player.Program) + ", " + file.Reason);
            ChildCommand command;
            command.Arguments = {player.Program, file.Path};
            command.Settings = {"ZSS_CLOCK=fast", "ZSS_AUDIO=none"};
            // Both streams go into one text, so that the order can be checked too: the player's
            // own line first, the reason straight after it.
            command.ErrorsWithOutput = true;
            const ProgramRun run = RunProgram(command);
            EXPECT_EQ(run.End.Code, 1) << run.Out;
            // For zssplay and text.xm this is "PLY_FAIL: Failed to load module!", then "zssplay:
            // cannot load", the path and "no loader knows the file's format", with nothing after
            // the last newline.
            const std::string tail = std::string(player.FailedLine) + "\n" + player.Name + ": cannot load " +
                                     file.Path + ": " + file.Reason + "\n";
            // Output shorter than the tail would make the unsigned subtraction below wrap, and
            // substr would throw.
            ASSERT_GE(run.Out.size(), tail.size()) << run.Out;
            EXPECT_EQ(run.Out.substr(run.Out.size() - tail.size()), tail) << run.Out;
        }
    }
}

// A file cut short after its patterns (a download cut short) plays what it holds, and every
// program says once where it ends.
TEST(LoadFailure, ACutFilePlaysWhatItHoldsAndSaysWhereItEnds) {
    const std::string dir = TestDirectory("zss-load-");
    XmSong song;
    song.Channels = 2;
    XmPattern pattern = XmEmptyPattern(16, 2);
    pattern.At(0, 0) = XmCell{49, 1, 0, 0, 0};
    song.Patterns = {pattern};
    song.Orders = {0};
    // The pattern's one note uses the first instrument, which stays whole; the second is there to
    // be cut.
    song.Instruments = {XmSquareInstrument(64, 64, 60), XmSquareInstrument(64, 64, 60)};
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(song, &layout);
    // Index 1 is the second instrument, which the message counts as 2: ten bytes of its header
    // remain.
    image.resize(layout.InstrumentHeaders[1] + 10);
    const std::string path = WriteBytes(dir + "/cut.xm", image);
    struct Case {
        std::vector<std::string> Arguments;
        std::string Note;
    };
    const std::string where = path + " is cut short (instrument 2: header cut short); ";
    const Case cases[] = {
        {{ZSSPLAY_DOS, path}, "zssplay: " + where + "playing what it holds.\n"},
        {{ZSSPLAY_OS2, path}, "zssplay: " + where + "playing what it holds.\n"},
        {{ZTRPLAY_DOS, path}, "ztrplay: " + where + "playing what it holds.\n"},
        {{ZSSRENDER, "-s", "1", "-o", dir + "/cut.wav", path}, "zssrender: " + where + "rendering what it holds\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments[0]);
        ChildCommand command;
        command.Arguments = c.Arguments;
        // The key ends the players after a second; zssrender has its own limit in "-s 1".
        command.Settings = {"ZSS_CLOCK=fast", "ZSS_AUDIO=none", "ZSS_KEYS=1:esc"};
        const ProgramRun run = RunProgram(command);
        EXPECT_EQ(run.End.Code, 0) << run.Err;
        std::size_t at = run.Err.find(c.Note);
        EXPECT_NE(at, std::string::npos) << run.Err;
        // Searching on from one past the first match finds a repeat. With no match at all, npos +
        // 1 wraps to 0 and this search fails too, so only the check above reports.
        EXPECT_EQ(run.Err.find(c.Note, at + 1), std::string::npos) << run.Err;
    }
}

}  // namespace
