// zssrender's progress line on a terminal: standard error on a pseudo-terminal of the test's own,
// the sound on a pipe that the test reads at a fixed pace, so that the render lasts at least a
// second and a half on any machine. The line names the module, the percent done, the time taken
// and the time left; it is redrawn in place (a carriage return, the line, an erase to its end)
// at most ten times a second, and cleared at the end. Without a terminal nothing is drawn
// (QuietPrintsErrorsAlone).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/render_fixture.h"

namespace {

struct TerminalRun {
    int Status = -1;
    std::string Terminal;  // what zssrender wrote to the terminal
    std::size_t Sound = 0;  // bytes of sound read from the pipe
    double Seconds = 0;     // from the start to the exit
};

// Runs zssrender with standard error (and input) on a pseudo-terminal and standard output on a
// pipe read `chunk` bytes at a time, `pause` between reads.
TerminalRun RunOnTerminal(const std::vector<std::string>& arguments, const std::string& directory,
                          std::size_t chunk, std::chrono::milliseconds pause) {
    TerminalRun run;
    int sound[2];
    if (::pipe(sound) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        ::dup2(sound[1], STDOUT_FILENO);
        ::close(sound[0]);
        ::close(sound[1]);
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(ZSSRENDER)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ZSSRENDER, argv.data());
        ::_exit(127);
    }
    ::close(sound[1]);
    if (child < 0) {
        ::close(sound[0]);
        return run;
    }
    // The terminal is drained whenever it has something, the pipe at its pace.
    std::vector<char> buffer(chunk);
    bool soundOpen = true, terminalOpen = true;
    auto nextRead = std::chrono::steady_clock::now();
    while (soundOpen || terminalOpen) {
        pollfd fds[2] = {{terminal, POLLIN, 0}, {sound[0], POLLIN, 0}};
        const auto now = std::chrono::steady_clock::now();
        const bool soundDue = soundOpen && now >= nextRead;
        const int wait = soundOpen && !soundDue
                             ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(nextRead - now).count()) + 1
                             : 50;
        fds[1].fd = soundDue ? sound[0] : -1;
        if (!terminalOpen) fds[0].fd = -1;
        if (::poll(fds, 2, wait) < 0) break;
        if (terminalOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(terminal, buffer.data(), buffer.size());
            if (n > 0)
                run.Terminal.append(buffer.data(), static_cast<std::size_t>(n));
            else
                terminalOpen = false;  // EIO once the child has closed its side
        }
        if (soundDue && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::read(sound[0], buffer.data(), buffer.size());
            if (n > 0)
                run.Sound += static_cast<std::size_t>(n);
            else
                soundOpen = false;
            nextRead = std::chrono::steady_clock::now() + pause;
        }
    }
    ::close(sound[0]);
    ::close(terminal);
    ::waitpid(child, &run.Status, 0);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

}  // namespace

TEST(RenderProgress, OnATerminalTheLineIsRedrawnInPlaceAtMostTenTimesASecondAndCleared) {
    const std::string dir = RenderTestDirectory();
    WriteSong(RenderTestSong(2, 64, 2), dir + "/song.xm");
    // 600 s at 8 kHz, mono, 8 bits: 4.8 MB, read 64 KiB each 20 ms, so at least 1.5 s.
    const TerminalRun run = RunOnTerminal({"--seconds", "600", "-r", "8000", "-m", "-8", "-o", "-", "song.xm"}, dir,
                                          64 * 1024, std::chrono::milliseconds(20));
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Terminal;
    EXPECT_EQ(run.Sound, 600u * 8000u);
    EXPECT_GE(run.Seconds, 1.4);

    // Every drawing starts with a carriage return and ends by erasing the rest of the line.
    const std::string begin = "\rzssrender: ";
    const std::regex line(R"(zssrender: song\.xm +(\d+)%, (\d+):(\d\d) taken, (\d+):(\d\d) left\x1b\[K)");
    std::vector<int> percents;
    std::size_t at = run.Terminal.find(begin), lastEnd = 0;
    while (at != std::string::npos) {
        const std::size_t end = run.Terminal.find("\x1b[K", at);
        ASSERT_NE(end, std::string::npos) << run.Terminal.substr(at);
        const std::string drawn = run.Terminal.substr(at + 1, end + 3 - at - 1);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(drawn, m, line)) << drawn;
        percents.push_back(std::stoi(m[1]));
        EXPECT_LT(std::stoi(m[3]), 60);
        EXPECT_LT(std::stoi(m[5]), 60);
        // Nothing else between two drawings: the line stays in place.
        if (lastEnd != 0) {
            EXPECT_EQ(at, lastEnd) << run.Terminal.substr(lastEnd, at - lastEnd);
        }
        lastEnd = end + 3;
        at = run.Terminal.find(begin, lastEnd);
    }
    ASSERT_GE(percents.size(), 2u) << run.Terminal;
    EXPECT_LE(static_cast<double>(percents.size()), run.Seconds * 10 + 1);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.back(), 100);
    // Cleared at the end, before the render's closing line.
    EXPECT_EQ(run.Terminal.compare(lastEnd, 4, "\r\x1b[K"), 0) << run.Terminal.substr(lastEnd);
    EXPECT_NE(run.Terminal.find("RND_DONE", lastEnd), std::string::npos);
}

// -q keeps the terminal free of the line as of everything but errors.
TEST(RenderProgress, QuietDrawsNothingOnATerminal) {
    const std::string dir = RenderTestDirectory();
    WriteSong(RenderTestSong(2, 64, 2), dir + "/song.xm");
    const TerminalRun run = RunOnTerminal({"-q", "--seconds", "300", "-r", "8000", "-m", "-8", "-o", "-", "song.xm"}, dir,
                                          64 * 1024, std::chrono::milliseconds(20));
    ASSERT_TRUE(WIFEXITED(run.Status) && WEXITSTATUS(run.Status) == 0) << run.Terminal;
    EXPECT_GE(run.Seconds, 0.5);
    EXPECT_EQ(run.Terminal, "");
}
