// Running a built program as a child process: from the clean environment (clean_environment.h)
// with the test's settings on top, standard input from the test, output into files or kept, a
// file-size limit, signals sent to it while it runs, and a deadline after which it counts as
// hung and is killed. Every test that starts a program starts it here.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildCommand {
    std::vector<std::string> Arguments;  // the program first
    std::vector<std::string> Settings;   // NAME=VALUE, on top of the clean environment; of two
                                         // settings of one name the later holds
    std::string Directory;               // working directory; empty: the test's
    std::string OutPath = "/dev/null";   // standard output and error go to these files
    std::string ErrPath = "/dev/null";
    bool ErrorsWithOutput = false;       // standard error into OutPath too, in the order written
    // Standard input: none (/dev/null) when empty. Given, it is a file of these bytes, all there
    // from the start; with InputDelayMs, a pipe that stays empty that long before they come.
    std::string Input;
    int InputDelayMs = 0;
    // RLIMIT_FSIZE when above 0, as `ulimit -f` sets it: SIGXFSZ keeps its default action, which
    // ends a program that does not ignore it at its first write past the limit.
    rlim_t FileSizeLimit = 0;
};

struct ChildEnd {
    bool Hung = false;  // still running at the deadline, and killed
    bool Exited = false;
    int Code = -1;      // the exit code, -1 when it did not exit
    int Signal = 0;     // the signal that ended it
};

// The clean environment with `settings` (NAME=VALUE) replacing or adding entries.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings);
// The same as the start of a command for sh, for programs started by another (tmux):
// "env -u BLASTER ... 'NAME=VALUE' ".
std::string ShellEnvironment(const std::vector<std::string>& settings);
// `s` as one word for sh.
std::string ShellQuoted(const std::string& s);
// The words of `text` between blanks (no quoting).
std::vector<std::string> Words(const std::string& text);

// Starts the command (whose Input must be empty, as nothing feeds it); every signal has its
// default action in the child, whatever the test runner ignores or blocks, and no core file is
// written.
pid_t StartChild(const ChildCommand& command);
// Waits for the child to end, killing it once `seconds` have passed.
ChildEnd WaitChild(pid_t pid, int seconds = 60);
// Starts the command, gives it its input and waits for its end.
ChildEnd RunChild(const ChildCommand& command, int seconds = 60);

// A run with its output kept.
struct ProgramRun {
    ChildEnd End;
    std::string Out;  // standard output (with standard error when ErrorsWithOutput), bytes as written
    std::string Err;
};
// RunChild, then the files' contents; output going to /dev/null goes to files of its own instead,
// removed afterwards.
ProgramRun RunProgram(ChildCommand command, int seconds = 60);
