// Ctrl-Z on a real terminal, with an interactive bash under tmux doing the job control: the
// player stops with the terminal given back and uses no processor while stopped; `fg` brings its
// screen and its keys back, with the music going on. Skipped where tmux or bash is missing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/ztrplay/program_run.h"
#include "tests/ztrplay/tmux_session.h"

namespace {

struct StopCase {
    const char* Name;
    const char* Program;
    bool FullScreen;         // ztrplay; zssplay writes lines
    const char* Playing;     // shown once it plays
    const char* EndingKey;   // as tmux names it: one key, with no Enter after it
    const char* Ended;       // written on the way out
};

const StopCase StopCases[] = {
    {"DosZtrplay", ZTRPLAY_DOS, true, "--[Channels]", "Escape", "ZSS Version : 0.2.1"},
    {"Os2Ztrplay", ZTRPLAY_OS2, true, "--[Channels]", "Escape", "ZSS Version : 0.2.1"},
    {"DosZssplay", ZSSPLAY_DOS, false, "PLY_PLAY: Playing... (Press any key to exit)", "x",
     "PLY_DONE: Freeing up module."},
    {"Os2Zssplay", ZSSPLAY_OS2, false, "PLY_PLAY: Playing... (Press any key to exit)", "x",
     "PLY_DONE: Freeing up module."},
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.Name; }

// Fields of /proc/PID/stat after the command name, which may hold blanks: [0] is the state.
std::vector<std::string> StatFields(const std::string& path) {
    std::string stat = ReadFile(path);
    std::size_t close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream in(stat.substr(close + 1));
    for (std::string f; in >> f;) fields.push_back(f);
    return fields;
}

// True once every thread of `pid` is stopped.
bool AllThreadsStopped(pid_t pid) {
    std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return false;
    bool stopped = true;
    int threads = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        ++threads;
        std::vector<std::string> fields = StatFields(tasks + "/" + entry->d_name + "/stat");
        stopped = stopped && !fields.empty() && fields[0] == "T";
    }
    closedir(dir);
    return stopped && threads > 0;
}

// Processor time the process has used, user and system, in clock ticks.
long CpuTicks(pid_t pid) {
    std::vector<std::string> fields = StatFields("/proc/" + std::to_string(pid) + "/stat");
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : -1;
}

std::string StatusLine(const std::string& screen) {
    for (const std::string& line : SplitLines(screen))
        if (line.rfind("STATUS:", 0) == 0) return line;
    return "";
}

class StopAndContinue : public ::testing::TestWithParam<StopCase> {
protected:
    TmuxSession Terminal{"zss-stop-test"};
    std::string Module, PidFile, SttyFile;

    void SetUp() override {
        if (!TmuxSession::Available() || std::system("command -v bash >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux or bash is not installed";
        // Half a minute of song, so that it still plays after fg.
        XmSong song = SoundingSong(4);
        song.Orders.assign(16, 0);
        Module = WriteFile("stop_tmux_song", XmWrite(song));
        PidFile = testing::TempDir() + "stop_tmux_pid_" + std::to_string(getpid());
        SttyFile = testing::TempDir() + "stop_tmux_stty_" + std::to_string(getpid());
    }

    void TearDown() override {
        for (const std::string& f : {Module, PidFile, SttyFile})
            if (!f.empty()) std::remove(f.c_str());
    }

    void Type(const std::string& line) {
        Terminal.Keys("-l " + ShellQuoted(line));
        Terminal.Keys("Enter");
    }
};

TEST_P(StopAndContinue, CtrlZStopsAndFgBringsScreenAndKeysBack) {
    const StopCase& c = GetParam();
    Terminal.Start("env PS1='$ ' LANG=C.UTF-8 bash --norc --noprofile -i");
    ASSERT_TRUE(Terminal.WaitFor("$"));
    // Real time, in which the song lasts. The job is the player itself, so that the shell stops and continues it alone.
    Type("sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + ShellQuoted(PidFile) +
         " " + ShellEnvironment({"ZSS_AUDIO=none"}) + ShellQuoted(c.Program) + " " + ShellQuoted(Module));
    ASSERT_TRUE(Terminal.WaitFor(c.Playing));
    pid_t pid = static_cast<pid_t>(std::stol("0" + ReadFile(PidFile)));
    ASSERT_GT(pid, 0);

    Terminal.Keys("C-z");
    bool stopped = false;
    for (int i = 0; i < 300 && !(stopped = AllThreadsStopped(pid)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(stopped) << "state " << StatFields("/proc/" + std::to_string(pid) + "/stat")[0];
    long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(CpuTicks(pid), before);
    ASSERT_TRUE(Terminal.WaitFor("Stopped"));
    if (c.FullScreen) {
        EXPECT_EQ(Terminal.Screen().find("--[Channels]"), std::string::npos) << Terminal.Screen();
    }

    // fg's status is the job's own exit code.
    Type("fg; s=$?; stty -a > " + ShellQuoted(SttyFile) + "; echo \"EXIT=$s\"");
    ASSERT_TRUE(Terminal.WaitFor(c.Playing));
    if (c.FullScreen) {
        std::string screen;
        ASSERT_TRUE(Terminal.WaitForSettled({"STATUS: Speed/BPM-[", "System-[80]"}, screen));
        EXPECT_EQ(SplitLines(screen)[0].rfind(" ■ Zentari's Module Player", 0), 0u) << screen;
        // A key without Enter after it reaches the player: raw mode is back.
        Terminal.Keys("-l -- -");
        EXPECT_TRUE(Terminal.WaitFor("System-[7E]"));
        std::string status = StatusLine(Terminal.Screen());
        bool moved = false;
        for (int i = 0; i < 300 && !(moved = StatusLine(Terminal.Screen()) != status); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(moved) << "the song stands at " << status;
    }
    Terminal.Keys(c.EndingKey);
    ASSERT_TRUE(Terminal.WaitFor("EXIT=0"));
    EXPECT_NE(Terminal.History().find(c.Ended), std::string::npos) << Terminal.History();
    // The mode given back at the end is the one the shell continued the player in.
    std::string stty = " " + ReadFile(SttyFile) + " ";
    for (char& ch : stty)
        if (ch == '\n' || ch == ';') ch = ' ';
    for (const char* mode : {" echo ", " icanon ", " isig ", " opost ", " onlcr"})
        EXPECT_NE(stty.find(mode), std::string::npos) << mode << "\n" << stty;
}

INSTANTIATE_TEST_SUITE_P(Players, StopAndContinue, ::testing::ValuesIn(StopCases),
                         [](const ::testing::TestParamInfo<StopCase>& test) { return test.param.Name; });

}  // namespace
