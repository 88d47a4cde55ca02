// A program on a real terminal: a tmux server of the test's own gives it a pseudo-terminal, keys
// go in through send-keys and the screen comes back through capture-pane.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>

#include "tests/support/child_process.h"

inline std::string ShellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

class TmuxSession {
public:
    static bool Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

    // `name` tells the servers of one test program apart; the process id those of parallel runs.
    // A count tells apart those of one process: kill-server returns before the server is gone,
    // and the next test's session would go to the dying server on the same socket.
    explicit TmuxSession(const std::string& name)
        : Socket(name + "-" + std::to_string(getpid()) + "-" + std::to_string(NextNumber())),
          Config(testing::TempDir() + Socket + ".conf") {
        std::ofstream(Config) << "set -g status off\nset -g default-terminal screen-256color\n";
    }
    ~TmuxSession() {
        if (Started) Tmux("kill-server");
        std::remove(Config.c_str());
    }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Runs `command` (for sh) in a fresh session of one window of that size.
    void Start(const std::string& command, int columns = 80, int rows = 50) {
        Tmux("new-session -d -s z -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
             ShellQuoted(command));
        Started = true;
    }

    // The window's new size, as when the user drags its corner: the program gets SIGWINCH.
    void Resize(int columns, int rows) {
        Tmux("resize-window -t z -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    std::string Screen() { return Tmux("capture-pane -p -t z"); }
    std::string History() { return Tmux("capture-pane -p -S -400 -t z"); }
    // Keys as tmux names them (Escape, C-z, Enter), or with -l literal text.
    void Keys(const std::string& keys) { Tmux("send-keys -t z " + keys); }

    // Waits for the pane to show every one of `texts` at once: a screen may be drawn in more than
    // one pass, and the pane may be caught between them. The deadline only keeps a broken run
    // from hanging.
    bool WaitFor(std::initializer_list<std::string> texts) {
        for (int i = 0; i < 300; ++i) {
            if (ShowsAll(Screen(), texts)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (const std::string& text : texts) ADD_FAILURE() << "not shown: " << text;
        ADD_FAILURE() << Screen();
        return false;
    }
    bool WaitFor(const std::string& text) { return WaitFor({text}); }

    // As WaitFor, and then `screen` is a settled capture to check: two captures in a row agree
    // and show every one of `texts`. The program shows whole frames only, but tmux may be caught
    // between two writes of one refresh, which the next capture would not repeat. A torn frame
    // from the program would stay on the pane for a whole refresh, long enough for two captures
    // (a few milliseconds) to agree on it, so the checks would still see it.
    bool WaitForSettled(std::initializer_list<std::string> texts, std::string& screen) {
        std::string previous;
        for (int waits = 0, captures = 0; waits < 300 && captures < 3000; ++captures) {
            screen = Screen();
            if (!ShowsAll(screen, texts)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ++waits;
            } else if (screen == previous) {
                return true;
            }
            previous = screen;
        }
        for (const std::string& text : texts) ADD_FAILURE() << "not shown or never settled: " << text;
        ADD_FAILURE() << screen;
        return false;
    }

private:
    static int NextNumber() {
        static int number = 0;
        return ++number;
    }

    static bool ShowsAll(const std::string& screen, std::initializer_list<std::string> texts) {
        for (const std::string& text : texts)
            if (screen.find(text) == std::string::npos) return false;
        return true;
    }

    std::string Tmux(const std::string& arguments) {
        return ShellOutput("env LC_ALL=C.UTF-8 tmux -u -L " + Socket + " -f " + ShellQuoted(Config) + " " +
                           arguments + " 2>&1");
    }

    std::string Socket;
    std::string Config;
    bool Started = false;
};
