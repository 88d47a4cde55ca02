#include "platform/console/terminal.h"

#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

static int TerminalFd = -1;
static termios SavedMode{};
static termios RawMode{};
static std::atomic<bool> RawActive{false};
static bool ExitHookInstalled = false;

static int RestoringSignals[ZSS_MAX_ENDING_SIGNALS];
static int SignalCount = 0;
static struct sigaction PreviousActions[ZSS_MAX_ENDING_SIGNALS];
static bool RestoringHandlersInstalled = false;

static struct sigaction StopAction;
static std::atomic<bool> StopCaught{false};
static std::atomic<bool> StopDeferred{false};
static std::atomic<bool> StopPending{false};
static std::atomic<bool> Stopping{false};

static int SignalSlot(int sig) {
    for (int i = 0; i < SignalCount; ++i)
        if (RestoringSignals[i] == sig) return i;
    return -1;
}

// Only async-signal-safe calls from here on: these run inside signal handlers.
static void RestoreMode() {
    if (RawActive.exchange(false)) tcsetattr(TerminalFd, TCSANOW, &SavedMode);
}

// Saves the terminal's present mode and switches to raw mode derived from it.
static bool TakeRawMode() {
    if (tcgetattr(TerminalFd, &SavedMode) != 0) return false;
    RawMode = SavedMode;
    RawMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    RawMode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    RawMode.c_cc[VMIN] = 0;
    RawMode.c_cc[VTIME] = 0;
    if (tcsetattr(TerminalFd, TCSANOW, &RawMode) != 0) return false;
    RawActive.store(true);
    return true;
}

static void OnSignal(int sig) {
    RestoreMode();
    sigaction(sig, &PreviousActions[SignalSlot(sig)], nullptr);
    // A fault repeats when the handler returns, now reaching the previous handler (the
    // sanitizers' report, or the default core dump); other signals are sent again.
    if (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) return;
    raise(sig);
}

void ZSS_TerminalStopNow() {
    // A second Ctrl-Z may reach another thread while the first is being handled.
    if (Stopping.exchange(true)) return;
    int savedErrno = errno;
    bool wasRaw = RawActive.load();
    RestoreMode();
    // The default action stops the program. Inside the handler the signal is blocked, so it is
    // let through here: raised while blocked it would only wait, and run the handler again as
    // soon as the handler returned.
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t tstp, before;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &tstp, &before);
    raise(SIGTSTP);
    // Continued.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGTSTP, &StopAction, nullptr);
    // The shell may have changed the terminal's mode meanwhile; that mode is the one to give back.
    if (wasRaw) TakeRawMode();
    Stopping.store(false);
    errno = savedErrno;
}

static void OnStop(int) {
    if (StopDeferred.load()) {
        StopPending.store(true);
        return;
    }
    ZSS_TerminalStopNow();
}

void ZSS_TerminalCatchStop() {
    if (StopCaught.exchange(true)) return;
    StopAction = {};
    StopAction.sa_handler = OnStop;
    sigemptyset(&StopAction.sa_mask);
    struct sigaction previous;
    sigaction(SIGTSTP, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    sigaction(SIGTSTP, &StopAction, nullptr);
}

void ZSS_TerminalDeferStop(bool defer) {
    StopDeferred.store(defer);
    if (!defer && StopPending.exchange(false)) ZSS_TerminalStopNow();
}

bool ZSS_TerminalTakeStopRequest() { return StopPending.exchange(false); }

int ZSS_EndingSignals(int* signals) {
    static const int Standard[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                   SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                   SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
    int count = 0;
    for (int sig : Standard) signals[count++] = sig;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && count < ZSS_MAX_ENDING_SIGNALS; ++sig) signals[count++] = sig;
    return count;
}

static void InstallHandlers() {
    ZSS_TerminalCatchStop();
    if (RestoringHandlersInstalled) return;
    RestoringHandlersInstalled = true;
    SignalCount = ZSS_EndingSignals(RestoringSignals);
    ZSS_TerminalCatchSignals(RestoringSignals, SignalCount, OnSignal, PreviousActions);
}

void ZSS_TerminalCatchSignals(const int* signals, int count, void (*handler)(int), struct sigaction* previous) {
    for (int i = 0; i < count; ++i) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN) continue;
        sigaction(signals[i], &action, nullptr);
    }
}

bool ZSS_TerminalEnterRaw(int fd) {
    if (RawActive.load()) return true;
    if (!isatty(fd)) return false;
    TerminalFd = fd;
    if (!TakeRawMode()) return false;
    if (!ExitHookInstalled) {
        ExitHookInstalled = true;
        std::atexit(RestoreMode);
    }
    InstallHandlers();
    return true;
}

void ZSS_TerminalRestore() { RestoreMode(); }
