// zssplay of the OS/2 build end to end in fast time, through DART and through the GF1/Interwave
// driver, on the demo and on real modules (skipped without them).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"

namespace {

struct Run {
    std::string Output;
    std::uintmax_t WavBytes = 0;
};

Run Play(const std::string& module, const char* hardware) {
    const std::string wav = testing::TempDir() + "os2_play_" + std::to_string(getpid()) + ".wav";
    std::remove(wav.c_str());
    ChildCommand command;
    command.Arguments = {ZSSPLAY_OS2, module};
    command.Settings = {"ZSS_CLOCK=fast", "ZSS_KEYS=3:esc", std::string("ZSS_HARDWARE=") + hardware, "ZSS_AUDIO=" + wav};
    const ProgramRun played = RunProgram(command);
    EXPECT_EQ(played.End.Code, 0) << module << ": " << played.Err;
    Run run;
    run.Output = played.Out;
    std::error_code error;
    run.WavBytes = std::filesystem::file_size(wav, error);
    if (error) run.WavBytes = 0;
    std::remove(wav.c_str());
    return run;
}

void ExpectDart(const Run& run) {
    EXPECT_NE(run.Output.find("ZSS_INIT: Selected Device - DART Device Driver\n"), std::string::npos);
    EXPECT_NE(run.Output.find("DEV_INIT: DART Device Driver output stopped.\n"), std::string::npos);
    // The key comes at three seconds of machine time, which runs with the wall clock while the
    // samples load, so a slow host plays a little less: at least two seconds of 16-bit stereo.
    EXPECT_GE(run.WavBytes, 2u * 44100 * 4);
    // Fast time runs on while the host has not yet given the program's thread the processor, so
    // the key may be seen late on a busy machine; well before the end of a long song all the same.
    EXPECT_LE(run.WavBytes, 20u * 44100 * 4);
}

void ExpectGf1(const Run& run) {
    EXPECT_NE(run.Output.find("DEV_INIT:        - Hardware Revision: PLAIN - DRAM Size: 1024KB\n"), std::string::npos);
    EXPECT_NE(run.Output.find("DEV_INIT:        - Using Varnel Driver Version:  1.12\n"), std::string::npos);
    EXPECT_NE(run.Output.find("ZSS_INIT: Selected Device - OS/2 GF1/Interwave Driver\n"), std::string::npos);
    EXPECT_NE(run.Output.find("DEV_INIT: OS/2 GF1/Interwave Driver output stopped.\n"), std::string::npos);
    EXPECT_GT(run.WavBytes, 44u * 1024);
}

TEST(Os2Zssplay, PlaysTheDemoThroughEitherDevice) {
    ExpectDart(Play(ZSS_DEMO_XM, "none"));
    ExpectGf1(Play(ZSS_DEMO_XM, "gus"));
}

TEST(Os2Zssplay, PlaysRealModulesThroughEitherDevice) {
    const std::filesystem::path folder = ZSS_XM_FOLDER;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no real modules here";
    int played = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".xm" || played >= 4) continue;
        ++played;
        ExpectDart(Play(entry.path().string(), "none"));
        ExpectGf1(Play(entry.path().string(), "gus"));
    }
}

}  // namespace
