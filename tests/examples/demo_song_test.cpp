// The committed demo song must be what the composer writes today.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/child_process.h"
#include "tools/composer/demo_song.h"

TEST(DemoSong, CommittedFileIsUpToDate) {
    std::ifstream in(ZSS_SOURCE_DIR "/examples/demo.xm", std::ios::binary);
    ASSERT_TRUE(in) << "examples/demo.xm is missing";
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(committed == DemoSongImage())
        << "examples/demo.xm is stale: run build/zsscompose examples/demo.xm";
}

// The command line: only a file name (or - for standard output) writes a song.
TEST(DemoSong, TheComposerWritesOnlyWhereItIsToldAndExplainsItself) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string dir = testing::TempDir() + "zsscompose-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    struct Case {
        const char* Arguments;
        int ExitCode;
        bool Usage;
    };
    // Asking for help exits with 0; an unknown option, no name or two names exit with 2. All of
    // these print the usage, and only the single file name writes a song.
    for (const Case c : {Case{"--help", 0, true}, Case{"-h", 0, true}, Case{"--out x.xm", 2, true}, Case{"", 2, true},
                         Case{"a.xm b.xm", 2, true}, Case{"song.xm", 0, false}}) {
        SCOPED_TRACE(c.Arguments);
        ChildCommand command;
        command.Arguments = {ZSSCOMPOSE};
        for (const std::string& word : Words(c.Arguments)) command.Arguments.push_back(word);
        // The bare names in the arguments resolve against this folder, so whatever the composer
        // creates lands here and can be checked for.
        command.Directory = dir;
        // Usage text is found whichever of the two streams it was printed on.
        command.ErrorsWithOutput = true;
        const ProgramRun run = RunProgram(command);
        ASSERT_TRUE(run.End.Exited);
        EXPECT_EQ(run.End.Code, c.ExitCode);
        const std::string& text = run.Out;
        EXPECT_EQ(text.find("usage: zsscompose") != std::string::npos, c.Usage) << text;
        // Nothing named after an option.
        EXPECT_FALSE(std::filesystem::exists(dir + "/--help") || std::filesystem::exists(dir + "/-h") ||
                     std::filesystem::exists(dir + "/--out"));
    }
    // Written by the last case of the loop, the only one that names a single file.
    std::ifstream song(dir + "/song.xm", std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(song)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(written == DemoSongImage());
    std::filesystem::remove_all(dir);
}
