/*
 * Turns a ChildCommand into a running process and reports how it ended. Start does the work on
 * both sides of the fork; RunChild picks where standard input comes from (a pipe, a scratch file
 * or /dev/null) and hands the pid to WaitChild, which polls until the deadline. RunProgram puts
 * scratch files around that and reads them back. A child whose setup fails exits with 126 and one
 * that cannot be executed with 127, so both reach the test as ordinary exit codes.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/clean_environment.h"

extern char** environ;

namespace {

// Compares up to and including the '=', so ZSS_KEYS=a matches ZSS_KEYS=b but not ZSS_KEYS2=b. A
// setting without '=' matches nothing.
bool SameName(const std::string& entry, const std::string& setting) {
    const std::size_t length = setting.find('=');
    return entry.compare(0, length + 1, setting.substr(0, length) + "=") == 0;
}

// A file of the test program's own, unique within it.
std::string ScratchPath(const char* what) {
    // The count separates files within one process, the pid those of test programs running side by
    // side.
    static int count = 0;
    return testing::TempDir() + "zss-child-" + std::to_string(::getpid()) + "-" + std::to_string(++count) + "-" + what;
}

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Forks and execs; `inputPath` is the file for standard input, or empty for the read end of
// `pipeEnds`.
pid_t Start(const ChildCommand& command, const std::string& inputPath, const int* pipeEnds) {
    // Everything that allocates happens before the fork; the pointers stay valid because env and
    // command outlive the execve.
    const std::vector<std::string> env = ChildEnvironment(command.Settings);
    std::vector<char*> argv, envp;
    for (const std::string& a : command.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = fork();
    // The parent leaves here, with -1 when the fork failed; WaitChild accepts that value.
    if (pid != 0) return pid;
    // Only async-signal-safe calls from here to execve.
    int in = inputPath.empty() ? pipeEnds[0] : open(inputPath.c_str(), O_RDONLY);
    int out = open(command.OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sharing one descriptor shares the file offset, so the two streams follow each other instead
    // of overwriting.
    int err = command.ErrorsWithOutput ? out : open(command.ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // While the child held its own copy of the write end, it would never see end of file on its
    // input.
    if (inputPath.empty()) close(pipeEnds[1]);
    if (!command.Directory.empty() && chdir(command.Directory.c_str()) != 0) _exit(126);
    // Ignored signals and the blocked mask survive an exec, so both are reset. The calls for
    // SIGKILL and SIGSTOP merely fail.
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    if (command.FileSizeLimit > 0) {
        rlimit size{command.FileSizeLimit, command.FileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &size);
    }
    // No PATH search takes place: the first argument must be a path to the program.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Writes what the pipe takes without waiting (a child that reads nothing must not hold the
// test), and a child gone already is no failure of the test's own.
void Feed(int fd, const std::string& bytes) {
    // With SIGPIPE ignored, writing to a child that has ended returns an error, which leaves the
    // loop, instead of killing the test program. The disposition is process-wide, so the old one
    // is put back at the end.
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    // Gives the child its end of file.
    close(fd);
    sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& settings) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // Inherited host settings go, but one named in `settings` still reaches the child, since
        // those are appended afterwards.
        bool replaced = IsHostSetting(*e);
        for (const std::string& s : settings) replaced = replaced || SameName(*e, s);
        if (!replaced) env.push_back(*e);
    }
    // Of two settings of one name the later holds.
    for (std::size_t i = 0; i < settings.size(); ++i) {
        // For A=1, B=2, A=3 the first A finds a later namesake and is skipped, leaving B=2, A=3.
        bool later = false;
        for (std::size_t j = i + 1; j < settings.size(); ++j) later = later || SameName(settings[i], settings[j]);
        if (!later) env.push_back(settings[i]);
    }
    return env;
}

std::string ShellEnvironment(const std::vector<std::string>& settings) {
    std::string command = "env";
    // The removals precede the assignments, so a test can set a host setting anew.
    for (const char* name : HostSettings) command += std::string(" -u ") + name;
    for (const std::string& s : settings) command += " " + ShellQuoted(s);
    return command + " ";
}

std::string ShellQuoted(const std::string& s) {
    std::string out = "'";
    // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

pid_t StartChild(const ChildCommand& command) {
    // Only records a failure; the child is started all the same, with empty input.
    EXPECT_TRUE(command.Input.empty() && command.InputDelayMs == 0) << "StartChild gives no input: use RunChild";
    return Start(command, "/dev/null", nullptr);
}

// A negative pid or a waitpid error gives the default ChildEnd: not hung, not exited, code -1.
ChildEnd WaitChild(pid_t pid, int seconds) {
    ChildEnd end;
    if (pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return end;
        // Checked after waitpid, so a child that has already ended is never reported as hung.
        if (std::chrono::steady_clock::now() >= deadline) {
            end.Hung = true;
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie stays; Signal is left at 0 for a hung
            // one.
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

ChildEnd RunChild(const ChildCommand& command, int seconds) {
    if (command.InputDelayMs > 0) {
        int ends[2];
        if (pipe(ends) != 0) return ChildEnd{};
        pid_t pid = Start(command, "", ends);
        // With the parent's read end closed, a write after the child's death fails rather than
        // filling the pipe.
        close(ends[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(command.InputDelayMs));
        Feed(ends[1], command.Input);
        return WaitChild(pid, seconds);
    }
    if (command.Input.empty()) return WaitChild(Start(command, "/dev/null", nullptr), seconds);
    const std::string inputPath = ScratchPath("input");
    // The temporary stream is flushed and closed at the end of this statement, before the child
    // opens the file.
    std::ofstream(inputPath, std::ios::binary) << command.Input;
    ChildEnd end = WaitChild(Start(command, inputPath, nullptr), seconds);
    std::remove(inputPath.c_str());
    return end;
}

ProgramRun RunProgram(ChildCommand command, int seconds) {
    // Only the default /dev/null is replaced; a path the caller chose is read back too but left on
    // disk.
    const bool ownOut = command.OutPath == "/dev/null", ownErr = command.ErrPath == "/dev/null";
    if (ownOut) command.OutPath = ScratchPath("stdout");
    if (ownErr) command.ErrPath = ScratchPath("stderr");
    ProgramRun run;
    run.End = RunChild(command, seconds);
    run.Out = Contents(command.OutPath);
    if (!command.ErrorsWithOutput) run.Err = Contents(command.ErrPath);
    if (ownOut) std::remove(command.OutPath.c_str());
    if (ownErr) std::remove(command.ErrPath.c_str());
    return run;
}
