// ztrplay on a pseudo-terminal of the test's own that plays a terminal emulator honouring the
// window-size request: asked for 80x50, it takes that size, and at the end it is asked for its
// old size back and cleared before the credits.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/ztrplay/program_run.h"

namespace {

class ResizingTerminal {
public:
    ResizingTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                     unsigned short columns, unsigned short rows) {
        const std::vector<std::string> env = ChildEnvironment(settings);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        winsize size{rows, columns, 0, 0};
        Pid = forkpty(&Master, nullptr, nullptr, &size);
        if (Pid == 0) {
            for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~ResizingTerminal() {
        if (Pid > 0 && !Ended) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (Master >= 0) close(Master);
    }
    ResizingTerminal(const ResizingTerminal&) = delete;
    ResizingTerminal& operator=(const ResizingTerminal&) = delete;

    bool Started() const { return Pid > 0 && Master >= 0; }

    // Reads what the program writes until `text` has come after byte `from`, or the program has
    // ended; the deadline only keeps a broken run from hanging. Returns where `text` begins.
    std::size_t ReadUntil(const std::string& text, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            std::size_t at = Output.find(text, from);
            if (at != std::string::npos) return at;
            if (Closed || std::chrono::steady_clock::now() > deadline) return std::string::npos;
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(Master, buffer, sizeof buffer);
            if (n <= 0)
                Closed = true;  // EIO once the program and its terminal are gone
            else
                Output.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // What a terminal emulator does when it honours the request: it takes the size, and the
    // program gets SIGWINCH.
    void TakeSize(unsigned short columns, unsigned short rows) {
        winsize size{rows, columns, 0, 0};
        ioctl(Master, TIOCSWINSZ, &size);
    }

    void Type(const std::string& bytes) { ASSERT_EQ(write(Master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

    int Wait() {
        ReadUntil("\x01never");  // drain to the end
        int status = 0;
        waitpid(Pid, &status, 0);
        Ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The output from `from` on, at most 2000 bytes of it, for a failure's message.
    std::string Excerpt(std::size_t from) const { return testing::PrintToString(Output.substr(from, 2000)); }

    std::string Output;

private:
    pid_t Pid = -1;
    int Master = -1;
    bool Closed = false;
    bool Ended = false;
};

TEST(TerminalSize, ASmallTerminalIsAskedForTheScreenAndGivenItsSizeBack) {
    std::string module = WriteFile("ztrplay_size_song", XmWrite(SoundingSong(4)));
    ResizingTerminal terminal({ZTRPLAY_OS2, module},
                              {"TERM=xterm", "LANG=C.UTF-8", "ZSS_CLOCK=fast", "ZSS_AUDIO=none"}, 80, 24);
    ASSERT_TRUE(terminal.Started());
    std::size_t asked = terminal.ReadUntil("\x1b[8;50;80t");
    ASSERT_NE(asked, std::string::npos) << terminal.Excerpt(0);
    terminal.TakeSize(80, 50);
    ASSERT_NE(terminal.ReadUntil("Output: DART Device Driver", asked), std::string::npos) << terminal.Excerpt(asked);
    ASSERT_NE(terminal.ReadUntil("--[Channels]", asked), std::string::npos);
    terminal.Type("\x1b");
    std::size_t back = terminal.ReadUntil("\x1b[8;24;80t", asked + 1);
    ASSERT_NE(back, std::string::npos) << terminal.Excerpt(asked);
    // xterm's clear, then the credits from the top of the screen.
    std::size_t cleared = terminal.ReadUntil("\x1b[H\x1b[2J", back);
    ASSERT_NE(cleared, std::string::npos) << terminal.Excerpt(back);
    EXPECT_NE(terminal.ReadUntil("■ Zentari's Module Player version 0.2.13 for OS/2-EMX", cleared), std::string::npos);
    EXPECT_EQ(terminal.Wait(), 0);
    std::remove(module.c_str());
}

// A terminal the user has resized meanwhile keeps the size the user gave it.
TEST(TerminalSize, AWindowResizedByTheUserKeepsItsSize) {
    std::string module = WriteFile("ztrplay_size_song2", XmWrite(SoundingSong(4)));
    ResizingTerminal terminal({ZTRPLAY_DOS, module},
                              {"TERM=xterm", "LANG=C.UTF-8", "ZSS_CLOCK=fast", "ZSS_AUDIO=none"}, 100, 30);
    ASSERT_TRUE(terminal.Started());
    std::size_t asked = terminal.ReadUntil("\x1b[8;50;100t");  // the columns it has more are kept
    ASSERT_NE(asked, std::string::npos) << terminal.Excerpt(0);
    ASSERT_NE(terminal.ReadUntil("this one has 100 columns and 30 rows.", asked), std::string::npos);
    terminal.TakeSize(120, 60);
    ASSERT_NE(terminal.ReadUntil("--[Channels]", asked), std::string::npos);
    terminal.Type("\x1b");
    std::size_t cleared = terminal.ReadUntil("\x1b[H\x1b[2J", asked + 1);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_EQ(terminal.Output.find("\x1b[8;", asked + 1), std::string::npos);
    EXPECT_EQ(terminal.Wait(), 0);
    std::remove(module.c_str());
}

}  // namespace
