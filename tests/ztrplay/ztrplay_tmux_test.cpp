// ztrplay on a real terminal: tmux gives it an 80x50 pseudo-terminal, keys go in through tmux and
// the screen comes back through capture-pane. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/ztrplay/program_run.h"

namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class ZtrplayTerminal : public ::testing::Test {
protected:
    std::string Socket = "ztrplay-test-" + std::to_string(getpid());
    std::string Dir = testing::TempDir();
    std::string Module, SttyFile, PidFile, Config;
    bool Started = false;

    void SetUp() override {
        if (system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        Module = WriteFile("ztrplay_tmux_song", XmWrite(SoundingSong(4)));
        SttyFile = Dir + "ztrplay_tmux_stty_" + std::to_string(getpid());
        PidFile = Dir + "ztrplay_tmux_pid_" + std::to_string(getpid());
        Config = Dir + "ztrplay_tmux_conf_" + std::to_string(getpid());
        std::ofstream(Config) << "set -g status off\nset -g default-terminal screen-256color\n";
    }

    void TearDown() override {
        if (Started) Tmux("kill-server");
        for (const std::string& f : {Module, SttyFile, PidFile, Config})
            if (!f.empty()) std::remove(f.c_str());
    }

    std::string Tmux(const std::string& arguments) {
        return Shell("env LC_ALL=C.UTF-8 tmux -u -L " + Socket + " -f " + Quoted(Config) + " " + arguments +
                     " 2>&1");
    }

    // Runs ztrplay in a fresh session; afterwards the shell records the terminal's modes.
    void Start(const std::string& environment, int columns = 80, int rows = 50) {
        std::string program = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + Quoted(PidFile) + " env " + environment +
                              " LANG=C.UTF-8 ZSS_CLOCK=fast ZSS_AUDIO=none " + Quoted(ZTRPLAY_DOS) + " " +
                              Quoted(Module);
        std::string script = program + "; stty -a > " + Quoted(SttyFile) + "; echo ZTR_DONE; sleep 600";
        Tmux("new-session -d -s z -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             Quoted(script));
        Started = true;
    }

    std::string Screen() { return Tmux("capture-pane -p -t z"); }
    std::string History() { return Tmux("capture-pane -p -S -400 -t z"); }
    void Keys(const std::string& keys) { Tmux("send-keys -t z " + keys); }

    // Waits for the pane to show every one of `texts` at once: the first screen is drawn in more
    // than one pass, and the pane may be caught between them. The deadline only keeps a broken
    // run from hanging.
    bool WaitFor(std::initializer_list<std::string> texts) {
        for (int i = 0; i < 300; ++i) {
            std::string screen = Screen();
            bool all = true;
            for (const std::string& text : texts) all = all && screen.find(text) != std::string::npos;
            if (all) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (const std::string& text : texts) ADD_FAILURE() << "not shown: " << text;
        ADD_FAILURE() << Screen();
        return false;
    }
    bool WaitFor(const std::string& text) { return WaitFor({text}); }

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
