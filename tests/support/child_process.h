// Running a built program as a child process: its settings, a file-size limit, signals sent to
// it while it runs, and a deadline after which it counts as hung and is killed.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct ChildCommand {
    std::vector<std::string> Arguments;  // the program first
    std::vector<std::string> Settings;   // NAME=VALUE, replacing the test's own
    std::vector<std::string> Unset;      // names taken out of the test's environment
    std::string Directory;               // working directory; empty: the test's
    std::string OutPath = "/dev/null";   // standard output and error go to these files
    std::string ErrPath = "/dev/null";
    // RLIMIT_FSIZE when above 0, with SIGXFSZ ignored: a write past it fails with EFBIG, as one on
    // a full disk fails with ENOSPC.
    rlim_t FileSizeLimit = 0;
};

struct ChildEnd {
    bool Hung = false;  // still running at the deadline, and killed
    bool Exited = false;
    int Code = -1;
    int Signal = 0;     // the signal that ended it
};

inline bool NameIn(const std::string& entry, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::string bare = name.substr(0, name.find('='));
        if (entry.compare(0, bare.size() + 1, bare + "=") == 0) return true;
    }
    return false;
}

// Standard input is /dev/null. Every signal has its default action in the child, whatever the
// test runner ignores or blocks, and no core file is written.
inline pid_t StartChild(const ChildCommand& command) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (!NameIn(*e, command.Settings) && !NameIn(*e, command.Unset)) env.push_back(*e);
    env.insert(env.end(), command.Settings.begin(), command.Settings.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : command.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Only async-signal-safe calls from here to execve.
    int in = open("/dev/null", O_RDONLY);
    int out = open(command.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(command.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!command.Directory.empty() && chdir(command.Directory.c_str()) != 0) _exit(126);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    if (command.FileSizeLimit > 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit size{command.FileSizeLimit, command.FileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &size);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Waits for the child to end, killing it once `seconds` have passed.
inline ChildEnd WaitChild(pid_t pid, int seconds = 60) {
    ChildEnd end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return end;
        if (std::chrono::steady_clock::now() >= deadline) {
            end.Hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.Exited = WIFEXITED(status);
    end.Code = end.Exited ? WEXITSTATUS(status) : -1;
    end.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

inline ChildEnd RunChild(const ChildCommand& command, int seconds = 60) { return WaitChild(StartChild(command), seconds); }
