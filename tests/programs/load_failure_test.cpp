// A module the players cannot load: after the player's own line, the loader's reason on standard
// error, as zssrender gives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tools/xmwriter/xm_writer.h"

namespace {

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
    const std::vector<uint8_t> image = XmWrite(song);
    struct FileCase {
        std::string Path;
        const char* Reason;
    };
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
            command.ErrorsWithOutput = true;
            const ProgramRun run = RunProgram(command);
            EXPECT_EQ(run.End.Code, 1) << run.Out;
            const std::string tail = std::string(player.FailedLine) + "\n" + player.Name + ": cannot load " +
                                     file.Path + ": " + file.Reason + "\n";
            ASSERT_GE(run.Out.size(), tail.size()) << run.Out;
            EXPECT_EQ(run.Out.substr(run.Out.size() - tail.size()), tail) << run.Out;
        }
    }
}

}  // namespace
