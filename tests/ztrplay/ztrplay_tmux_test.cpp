// ztrplay on a real terminal, 80x50 under tmux. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <vector>

#include "tests/support/test_files.h"
#include "tests/ztrplay/program_run.h"
#include "tests/ztrplay/tmux_session.h"

namespace {

class ZtrplayTerminal : public ::testing::Test {
protected:
    TmuxSession Terminal{"ztrplay-test"};
    std::string Module, SttyFile, PidFile;

    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
        Module = WriteFile("ztrplay_tmux_song", XmWrite(SoundingSong(4)));
        SttyFile = testing::TempDir() + "ztrplay_tmux_stty_" + std::to_string(getpid());
        PidFile = testing::TempDir() + "ztrplay_tmux_pid_" + std::to_string(getpid());
    }

    void TearDown() override {
        for (const std::string& f : {Module, SttyFile, PidFile})
            if (!f.empty()) std::remove(f.c_str());
    }

    // Runs ztrplay in a fresh session; afterwards the shell records the terminal's modes.
    void Start(const std::string& environment, int columns = 80, int rows = 50) {
        std::string program = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + ShellQuoted(PidFile) + " env " +
                              environment + " LANG=C.UTF-8 ZSS_CLOCK=fast ZSS_AUDIO=none " +
                              ShellQuoted(ZTRPLAY_DOS) + " " + ShellQuoted(Module);
        Terminal.Start(program + "; stty -a > " + ShellQuoted(SttyFile) + "; echo ZTR_DONE; sleep 600", columns,
                       rows);
    }

    std::string Screen() { return Terminal.Screen(); }
    std::string History() { return Terminal.History(); }
    void Keys(const std::string& keys) { Terminal.Keys(keys); }
    bool WaitFor(std::initializer_list<std::string> texts) { return Terminal.WaitFor(texts); }
    bool WaitFor(const std::string& text) { return Terminal.WaitFor(text); }

    void ExpectTerminalGivenBack() {
        ASSERT_TRUE(WaitFor("ZTR_DONE"));
        std::string screen = Screen();
        EXPECT_EQ(screen.find("--[Channels]"), std::string::npos) << screen;
        std::string stty = " " + ReadFile(SttyFile) + " ";
        for (char& c : stty)
            if (c == '\n' || c == ';') c = ' ';
        for (const char* mode : {" echo ", " icanon ", " isig ", " opost ", " onlcr"})
            EXPECT_NE(stty.find(mode), std::string::npos) << mode << "\n" << stty;
    }
};

TEST_F(ZtrplayTerminal, FullScreenKeysQuietModeAndCredits) {
    Start("-u ZSS_KEYS");
    ASSERT_TRUE(WaitFor({"Output: No Sound", "STATUS: Speed/BPM-[", "(+/- to change)", "[ 3]["}));
    std::vector<std::string> rows = SplitLines(Screen());
    ASSERT_GE(rows.size(), 50u);
    EXPECT_EQ(rows[0].rfind(" ■ Zentari's Module Player version 0.2.13 for DOS-GO32V2", 0), 0u) << rows[0];
    EXPECT_EQ(rows[2], "--[Global]" + std::string(70, '-'));
    EXPECT_EQ(rows[4].rfind("MUSIC : Filename-[" + Module + "] ■ Title-[Fixture Song", 0), 0u) << rows[4];
    EXPECT_EQ(rows[6].rfind("STATUS: Speed/BPM-[  6/125] ■ Order-[0", 0), 0u) << rows[6];
    EXPECT_EQ(rows[8].rfind("VOLUME: Player-[40] ■ System-[80][■■■■■■■■■■■■■■■■■] (+/- to change)", 0), 0u)
        << rows[8];
    EXPECT_EQ(rows[10], "--[Channels]" + std::string(68, '-'));
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(rows[13 + ch].rfind("[ " + std::to_string(ch) + "][", 0), 0u);
    EXPECT_EQ(rows[17], "");
    EXPECT_EQ(rows[49].rfind(" ■ Output: No Sound (Mixed mode) (44100hz, 16bit, mono, using the mixer)", 0), 0u)
        << rows[49];

    Keys("-l -- --");
    EXPECT_TRUE(WaitFor("System-[7C][■■■■■■■■■■■■■■■■■]"));
    Keys("m");
    EXPECT_TRUE(WaitFor("   ■ ZTRPLAY 0.2.13 MULTITASK MODE. PRESS ESC TO RETURN NORMAL MODE."));
    Keys("x");
    Keys("Escape");
    EXPECT_TRUE(WaitFor("--[Channels]"));
    Keys("Escape");
    ExpectTerminalGivenBack();
    std::string history = History();
    EXPECT_NE(history.find("■ ZSS Version : 0.2.1"), std::string::npos) << history;
}

TEST_F(ZtrplayTerminal, ScriptedKeysThenTerminationGivesTheTerminalBack) {
    Start("ZSS_KEYS='0.1:- 0.2:- 0.3:- 0.4:down'");
    ASSERT_TRUE(WaitFor("System-[7A]"));
    EXPECT_TRUE(WaitFor("Order-[01/01]"));
    pid_t pid = static_cast<pid_t>(std::stol(ReadFile(PidFile)));
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ExpectTerminalGivenBack();
}

TEST_F(ZtrplayTerminal, SmallTerminalShowsTheTopLeftPart) {
    Start("-u ZSS_KEYS", 60, 20);
    ASSERT_TRUE(WaitFor({"--[Channels]", "STATUS: Speed/BPM-["}));
    std::vector<std::string> rows = SplitLines(Screen());
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(rows[2], "--[Global]" + std::string(50, '-'));
    EXPECT_EQ(rows[6].rfind("STATUS: Speed/BPM-[", 0), 0u) << rows[6];
    Keys("Escape");
    ExpectTerminalGivenBack();
}

}  // namespace
