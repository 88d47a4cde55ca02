// ztrplay on a real terminal, 80x50 under tmux. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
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

    // Runs ztrplay in a fresh session with `settings` on top of fast machine time and no sound;
    // afterwards the shell records the terminal's modes.
    void Start(std::vector<std::string> settings, int columns = 80, int rows = 50, const std::string& module = "") {
        settings.insert(settings.begin(), {"LANG=C.UTF-8", "ZSS_CLOCK=fast", "ZSS_AUDIO=none"});
        std::string program = "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + ShellQuoted(PidFile) + " " +
                              ShellEnvironment(settings) + ShellQuoted(ZTRPLAY_DOS) + " " +
                              ShellQuoted(module.empty() ? Module : module);
        Terminal.Start(program + "; stty -a > " + ShellQuoted(SttyFile) + "; echo ZTR_DONE; sleep 600", columns,
                       rows);
    }

    // Waits for the status line to differ from `before`: the song has moved on.
    bool WaitForStatusOtherThan(const std::string& before) {
        for (int i = 0; i < 300; ++i) {
            for (const std::string& line : SplitLines(Screen()))
                if (line.rfind("STATUS:", 0) == 0 && line != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the status line stays " << before;
        return false;
    }

    std::string Screen() { return Terminal.Screen(); }
    std::string History() { return Terminal.History(); }
    void Keys(const std::string& keys) { Terminal.Keys(keys); }
    bool WaitFor(std::initializer_list<std::string> texts) { return Terminal.WaitFor(texts); }
    bool WaitFor(const std::string& text) { return Terminal.WaitFor(text); }
    bool WaitForSettled(std::initializer_list<std::string> texts, std::string& screen) {
        return Terminal.WaitForSettled(texts, screen);
    }

    void ExpectTerminalGivenBack() {
        std::string screen;
        ASSERT_TRUE(WaitForSettled({"ZTR_DONE"}, screen));
        EXPECT_EQ(screen.find("--[Channels]"), std::string::npos) << screen;
        std::string stty = " " + ReadFile(SttyFile) + " ";
        for (char& c : stty)
            if (c == '\n' || c == ';') c = ' ';
        for (const char* mode : {" echo ", " icanon ", " isig ", " opost ", " onlcr"})
            EXPECT_NE(stty.find(mode), std::string::npos) << mode << "\n" << stty;
    }
};

TEST_F(ZtrplayTerminal, FullScreenKeysQuietModeAndCredits) {
    Start({});
    std::string screen;
    ASSERT_TRUE(WaitForSettled({"Output: No Sound", "STATUS: Speed/BPM-[", "(+/- to change)", "[ 3]["}, screen));
    std::vector<std::string> rows = SplitLines(screen);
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
    // The credits on a cleared screen, at its top, the start-up lines gone from it.
    screen = Screen();
    EXPECT_EQ(screen.rfind("■ Zentari's Module Player version 0.2.13 for DOS-GO32V2", 0), 0u) << screen;
    EXPECT_NE(screen.find("■ ZSS Version : 0.2.1"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("ZTR_PLAY: Using Specified Filename"), std::string::npos) << screen;
}

// Without a sound device the one notice at start-up is covered at once by the full screen: it
// comes again after the credits, where it can be read.
TEST_F(ZtrplayTerminal, TheNoDeviceNoticeComesAgainAfterTheCredits) {
    const std::string config = testing::TempDir() + "ztrplay_tmux_alsa_" + std::to_string(getpid());
    std::ofstream(config) << "# no devices\n";
    Start({"ZSS_CLOCK=real", "ZSS_AUDIO=auto", "ALSA_CONFIG_PATH=" + config, "BLASTER=A220 I5 D1 H5",
           "ZSS_KEYS=0.5:esc"});
    ASSERT_TRUE(WaitFor("ZTR_DONE"));
    std::remove(config.c_str());
    const std::vector<std::string> rows = SplitLines(Screen());
    std::size_t credits = rows.size(), notice = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].find("ZSS Version : 0.2.1") != std::string::npos) credits = i;
        if (rows[i] == "ZSS_AUDIO: no sound device; the music played silently.") notice = i;
    }
    ASSERT_LT(credits, rows.size()) << Screen();
    EXPECT_LT(notice, rows.size()) << Screen();
    EXPECT_GT(notice, credits) << Screen();
}

TEST_F(ZtrplayTerminal, ScriptedKeysThenTerminationGivesTheTerminalBack) {
    Start({"ZSS_KEYS=0.1:- 0.2:- 0.3:- 0.4:down"});
    ASSERT_TRUE(WaitFor("System-[7A]"));
    EXPECT_TRUE(WaitFor("Order-[01/01]"));
    pid_t pid = static_cast<pid_t>(std::stol(ReadFile(PidFile)));
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ExpectTerminalGivenBack();
}

// Every signal whose default action ends the program gives the terminal back first: the full
// screen left, the modes restored.
class ZtrplayEndingSignal : public ZtrplayTerminal, public testing::WithParamInterface<int> {};

TEST_P(ZtrplayEndingSignal, GivesTheTerminalBack) {
    Start({});
    ASSERT_TRUE(WaitFor({"--[Channels]", "Output: No Sound"}));
    pid_t pid = static_cast<pid_t>(std::stol(ReadFile(PidFile)));
    ASSERT_GT(pid, 0);
    kill(pid, GetParam());
    ExpectTerminalGivenBack();
}

INSTANTIATE_TEST_SUITE_P(Signals, ZtrplayEndingSignal,
                         testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE, SIGRTMIN + 2),
                         [](const testing::TestParamInfo<int>& test) {
                             const int sig = test.param;
                             return sig >= SIGRTMIN ? "SIGRTMIN_" + std::to_string(sig - SIGRTMIN)
                                                    : std::string("SIG") + sigabbrev_np(sig);
                         });

// The usual 80x24 terminal (tmux does not grow on request): a notice says what is needed while
// the music and the keys go on, and the screen follows the window's size both ways.
TEST_F(ZtrplayTerminal, SmallTerminalSaysWhatItNeedsUntilEnlarged) {
    Start({}, 80, 24);
    const std::initializer_list<std::string> notice = {
        "The player's screen needs a terminal of 80 columns and 50 rows;", "this one has 80 columns and 24 rows.",
        "Enlarge the window (or make its font smaller) and the screen appears.",
        "The music plays on meanwhile; Esc stops it."};
    ASSERT_TRUE(WaitFor(notice));
    EXPECT_EQ(Screen().find("--[Global]"), std::string::npos);
    Keys("-l -- -");
    Terminal.Resize(80, 50);
    std::string screen;
    ASSERT_TRUE(WaitForSettled({"--[Channels]", "System-[7E]", "Output: No Sound"}, screen));
    // The song plays on: its position moves on the screen.
    std::vector<std::string> rows = SplitLines(screen);
    ASSERT_GE(rows.size(), 50u);
    EXPECT_EQ(rows[0].rfind(" ■ Zentari's Module Player version", 0), 0u) << rows[0];
    EXPECT_TRUE(WaitForStatusOtherThan(rows[6]));
    Terminal.Resize(100, 30);
    EXPECT_TRUE(WaitFor("this one has 100 columns and 30 rows."));
    Keys("Escape");
    ExpectTerminalGivenBack();
}

// Where no screen can be shown, one line on standard error says so; Esc still ends the music.
TEST_F(ZtrplayTerminal, DumbTerminalGetsOneLineInsteadOfTheScreen) {
    Start({"TERM=dumb"}, 160, 50);  // wide enough for the line not to wrap
    ASSERT_TRUE(WaitFor("ztrplay: no full screen, as the terminal (TERM=dumb) cannot place its cursor; "
                        "the music plays, Esc stops it."));
    EXPECT_EQ(Screen().find("--[Global]"), std::string::npos);
    Keys("Escape");
    ExpectTerminalGivenBack();
    EXPECT_NE(Screen().find("■ ZSS Version : 0.2.1"), std::string::npos);
}

// A song held at one order by a position jump, so that only the keys move it.
std::vector<uint8_t> HeldSong() {
    XmSong song = SoundingSong(4);
    song.Orders = {0, 1};
    XmPattern first = song.Patterns[0], second = XmEmptyPattern(16, 4);
    first.At(15, 0).Effect = 0x0B;  // B00
    second.At(15, 0) = XmCell{0, 0, 0, 0x0B, 1};  // B01
    song.Patterns = {first, second};
    return XmWrite(song);
}

// Alt+x and Ctrl+Right are keys of their own, which the player ignores: Alt+x is not Esc, and a
// modified arrow does not step the order. The plain arrow does.
TEST_F(ZtrplayTerminal, AltKeysAndModifiedArrowsDoNothing) {
    std::string held = WriteFile("ztrplay_tmux_held", HeldSong());
    Start({}, 80, 50, held);
    ASSERT_TRUE(WaitFor({"--[Channels]", "Order-[00/01]"}));
    Keys("C-Right");
    Keys("M-x");
    Keys("S-Down");
    Keys("-l -- -");
    // The keys are handled in order: once "-" shows, the others have been read.
    std::string screen;
    ASSERT_TRUE(WaitForSettled({"System-[7E]", "Order-[00/01]"}, screen));
    EXPECT_NE(screen.find("--[Channels]"), std::string::npos) << screen;
    Keys("Right");
    EXPECT_TRUE(WaitFor("Order-[01/01]"));
    Keys("Escape");
    ExpectTerminalGivenBack();
    std::remove(held.c_str());
}

// Notes above key-off, which a pattern may hold, are named by the screen's rule like any other.
TEST_F(ZtrplayTerminal, NotesAboveKeyOffShowTheirNames) {
    XmSong song = SoundingSong(30);
    song.Orders = {0, 1};
    song.Patterns[0] = XmEmptyPattern(1, 30);
    XmPattern high = XmEmptyPattern(2, 30);
    for (unsigned ch = 0; ch < 30; ++ch) {
        song.Patterns[0].At(0, ch) = XmCell{49, 1, 0, 0, 0};
        high.At(0, ch).Note = static_cast<uint8_t>(98 + ch);
    }
    high.At(1, 0) = XmCell{0, 0, 0, 0x0B, 1};  // stays on these notes
    song.Patterns.push_back(high);
    std::string path = WriteFile("ztrplay_tmux_high", XmWrite(song));
    Start({}, 80, 50, path);
    const char* const names[] = {"C#8",  "D-8",  "D#8",  "E-8",  "F-8",  "F#8", "G-8", "G#8", "A-8", "A#8",
                                 "B-8",  "C-9",  "C#9",  "D-9",  "D#9",  "E-9", "F-9", "F#9", "G-9", "G#9",
                                 "A-9",  "A#9",  "B-9",  "C-10", "C#10", "D-10", "D#10", "E-10", "F-10", "F#10"};
    std::string screen;
    ASSERT_TRUE(WaitForSettled({"Order-[01/01]", "[29][F#10][", "[ 0][C#8]["}, screen));
    std::vector<std::string> rows = SplitLines(screen);
    ASSERT_GE(rows.size(), 50u);
    for (int ch = 0; ch < 30; ++ch) {
        std::string number = (ch < 10 ? " " : "") + std::to_string(ch);
        EXPECT_EQ(rows[13 + ch].rfind("[" + number + "][" + names[ch] + "][", 0), 0u) << rows[13 + ch];
        EXPECT_NE(rows[13 + ch].find("[Fixture Lead" + std::string(10, ' ') + "]"), std::string::npos)
            << rows[13 + ch];
    }
    Keys("Escape");
    ExpectTerminalGivenBack();
    std::remove(path.c_str());
}

}  // namespace
