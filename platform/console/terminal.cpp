#include "platform/console/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

static int TerminalFd = -1;
static termios SavedMode{};
static termios RawMode{};
static std::atomic<bool> RawActive{false};
static bool ExitHookInstalled = false;

static const int RestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                       SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTSTP};
static constexpr int SignalCount = sizeof(RestoringSignals) / sizeof(RestoringSignals[0]);
static struct sigaction PreviousActions[SignalCount];
static bool HandlersInstalled = false;

static int SignalSlot(int sig) {
    for (int i = 0; i < SignalCount; ++i)
        if (RestoringSignals[i] == sig) return i;
    return -1;
}

// Only async-signal-safe calls from here on: the handler runs inside any signal.
static void RestoreMode() {
    if (RawActive.exchange(false)) tcsetattr(TerminalFd, TCSANOW, &SavedMode);
}

static void OnSignal(int sig) {
    bool wasRaw = RawActive.load();
    RestoreMode();
    int slot = SignalSlot(sig);
    struct sigaction ours;
    sigaction(sig, &PreviousActions[slot], &ours);
    if (sig == SIGTSTP) {
        // Stop with the terminal usable; take it back when the shell continues us.
        raise(SIGTSTP);
        sigaction(sig, &ours, nullptr);
        if (wasRaw && tcsetattr(TerminalFd, TCSANOW, &RawMode) == 0) RawActive.store(true);
        return;
    }
    // A fault repeats when the handler returns, now reaching the previous handler (the
    // sanitizers' report, or the default core dump); other signals are sent again.
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) return;
    raise(sig);
}

static void InstallHandlers() {
    if (HandlersInstalled) return;
    HandlersInstalled = true;
    for (int i = 0; i < SignalCount; ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(RestoringSignals[i], nullptr, &PreviousActions[i]);
        // A signal the shell told us to ignore stays ignored.
        if (PreviousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(RestoringSignals[i], &action, nullptr);
    }
}

bool ZSS_TerminalEnterRaw(int fd) {
    if (RawActive.load()) return true;
    if (!isatty(fd) || tcgetattr(fd, &SavedMode) != 0) return false;
    TerminalFd = fd;
    RawMode = SavedMode;
    RawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    RawMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    RawMode.c_cc[VMIN] = 0;
    RawMode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &RawMode) != 0) return false;
    RawActive.store(true);
    if (!ExitHookInstalled) {
        ExitHookInstalled = true;
        std::atexit(RestoreMode);
    }
    InstallHandlers();
    return true;
}

void ZSS_TerminalRestore() { RestoreMode(); }
