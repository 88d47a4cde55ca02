// Shows the screen buffer on the terminal through ncursesw: a refresh thread copies what changed
// at most about 60 times a second. ncurses only ever writes: keys stay with the keyboard module,
// so ncurses reads from /dev/null and keeps the input modes the keyboard chose. The keyboard
// should be started first: each then gives back the terminal mode it found, in reverse order.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/console/terminal.h"

namespace {

enum class ColourDepth { Mono, Eight, Sixteen };

constexpr int CaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT};
constexpr int CaughtCount = sizeof(CaughtSignals) / sizeof(CaughtSignals[0]);

struct TerminalState {
    bool Running = false;
    bool ExitHookInstalled = false;
    SCREEN* Screen = nullptr;
    FILE* Input = nullptr;
    int OutputFd = STDOUT_FILENO;
    termios Before{};
    bool HaveBefore = false;
    termios ProgramMode{};  // the terminal's mode while the screen shows
    bool HaveProgramMode = false;
    ColourDepth Depth = ColourDepth::Mono;
    wchar_t Glyphs[256] = {};
    std::thread Refresher;
    std::atomic<bool> StopRequested{false};
    // What the terminal shows, to send only what changed.
    ZSS_ScreenCell Shown[ZSS_SCREEN_ROWS][ZSS_SCREEN_COLUMNS] = {};
    bool ShownValid = false;
    int ShownLines = 0;
    int ShownColumns = 0;
    // Written by a signal handler, so prepared beforehand.
    char Restore[128] = {};
    std::size_t RestoreLength = 0;
    volatile std::sig_atomic_t Showing = 0;
    struct sigaction Previous[CaughtCount] = {};
};

TerminalState T;

}  // namespace

static wchar_t DecodeUtf8(std::string_view s) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return L'?';
    if (b(0) < 0x80) return b(0);
    if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return L'?';
}

// A terminal that cannot show the PC glyphs gets look-alikes for those the player uses.
static wchar_t AsciiGlyph(unsigned c) {
    switch (c) {
        case 0xFE: return L'#';
        case 0x18: return L'^';
        case 0x19: return L'v';
        case 0x1A: return L'>';
        case 0x1B: return L'<';
        case 0x0E: return L'*';
        default: break;
    }
    if (c >= 0x20 && c < 0x7F) return static_cast<wchar_t>(c);
    return c == 0 ? L' ' : L'?';
}

static void BuildGlyphs() {
    const char* codeset = nl_langinfo(CODESET);
    bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (!utf8) {
            T.Glyphs[c] = AsciiGlyph(c);
            continue;
        }
        // Line output keeps these as controls; on the screen they are glyphs like any other.
        if (c == 0x09)
            T.Glyphs[c] = L'○';
        else if (c == 0x0A)
            T.Glyphs[c] = L'◙';
        else if (c == 0x0D)
            T.Glyphs[c] = L'♪';
        else
            T.Glyphs[c] = DecodeUtf8(ZSS_Cp437ToUtf8(static_cast<uint8_t>(c)));
    }
}

// PC colour numbers to curses colours (the PC puts blue at 1, curses red).
static const short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                      COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

static void SetUpColours() {
    T.Depth = ColourDepth::Mono;
    if (!has_colors() || start_color() == ERR) return;
    int levels = COLORS >= 16 && COLOR_PAIRS >= 128 ? 16 : (COLORS >= 8 && COLOR_PAIRS >= 64 ? 8 : 0);
    if (levels == 0) return;
    // Pair 0 is black on black like every other pair, not the terminal's own colours.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < levels; ++fg) {
            int pair = bg * levels + fg;
            if (pair == 0) continue;
            short colour = static_cast<short>(CursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
            init_pair(static_cast<short>(pair), colour, CursesColour[bg]);
        }
    T.Depth = levels == 16 ? ColourDepth::Sixteen : ColourDepth::Eight;
}

static void CellLook(uint8_t attribute, attr_t& attrs, short& pair) {
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    attrs = A_NORMAL;
    pair = 0;
    switch (T.Depth) {
        case ColourDepth::Sixteen:
            pair = static_cast<short>(bg * 16 + fg);
            break;
        case ColourDepth::Eight:
            pair = static_cast<short>(bg * 8 + (fg & 7));
            if (fg >= 8) attrs |= A_BOLD;
            break;
        case ColourDepth::Mono:
            if (bg != 0) attrs |= A_REVERSE;
            if (fg == 8)
                attrs |= A_DIM;
            else if (fg >= 9)
                attrs |= A_BOLD;
            break;
    }
}

static void PaintCells(const ZSS_ScreenCell (&cells)[ZSS_SCREEN_ROWS][ZSS_SCREEN_COLUMNS]) {
    // A smaller terminal shows the top left part of the screen.
    int rows = LINES < ZSS_SCREEN_ROWS ? LINES : ZSS_SCREEN_ROWS;
    int columns = COLS < ZSS_SCREEN_COLUMNS ? COLS : ZSS_SCREEN_COLUMNS;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const ZSS_ScreenCell& cell = cells[r][c];
            ZSS_ScreenCell& shown = T.Shown[r][c];
            if (T.ShownValid && shown.Character == cell.Character && shown.Attribute == cell.Attribute)
                continue;
            shown = cell;
            wchar_t text[2] = {T.Glyphs[cell.Character], 0};
            attr_t attrs;
            short pair;
            CellLook(cell.Attribute, attrs, pair);
            cchar_t cc;
            setcchar(&cc, text, attrs, pair, nullptr);
            mvadd_wch(r, c, &cc);
        }
    T.ShownValid = true;
}

// newterm switched to cbreak; the keyboard owns the input side, only echo must stay off.
static void UseKeyboardModes() {
    if (!T.HaveBefore || !T.HaveProgramMode) return;
    T.ProgramMode.c_lflag = T.Before.c_lflag & ~static_cast<tcflag_t>(ECHO | ECHONL);
    T.ProgramMode.c_iflag = T.Before.c_iflag;
    std::memcpy(T.ProgramMode.c_cc, T.Before.c_cc, sizeof(T.ProgramMode.c_cc));
    tcsetattr(T.OutputFd, TCSANOW, &T.ProgramMode);
    def_prog_mode();
}

// Ctrl-Z, taken between two refreshes: leave the full screen as at the end, stop, and once
// continued take the terminal's modes as they are now and draw everything again.
static void StopAndComeBack() {
    T.Showing = 0;
    endwin();
    ZSS_TerminalStopNow();
    T.HaveBefore = tcgetattr(T.OutputFd, &T.Before) == 0;
    def_shell_mode();
    UseKeyboardModes();
    T.ShownValid = false;
    clearok(curscr, TRUE);
    T.Showing = 1;
}

static void RefreshLoop() {
    static ZSS_ScreenCell cells[ZSS_SCREEN_ROWS][ZSS_SCREEN_COLUMNS];
    uint32_t seen = 0;
    bool first = true;
    while (!T.StopRequested.load(std::memory_order_acquire)) {
        if (ZSS_TerminalTakeStopRequest()) {
            StopAndComeBack();
            first = true;  // the next refresh brings the full screen back
        }
        bool hidden;
        int cursorRow, cursorColumn;
        bool changed;
        {
            std::lock_guard<std::mutex> g(ZSS_ScreenLock());
            changed = first || ZSS_Screen.Changes != seen;
            if (changed) {
                std::memcpy(cells, ZSS_Screen.Cells, sizeof(cells));
                seen = ZSS_Screen.Changes;
            }
            hidden = ZSS_Screen.CursorHidden;
            cursorRow = ZSS_Screen.CursorRow;
            cursorColumn = ZSS_Screen.CursorColumn;
        }
        if (LINES != T.ShownLines || COLS != T.ShownColumns) {
            T.ShownLines = LINES;
            T.ShownColumns = COLS;
            T.ShownValid = false;
            clearok(stdscr, TRUE);
            changed = true;
        }
        if (changed) {
            first = false;
            PaintCells(cells);
            bool inside = cursorRow < LINES && cursorColumn < COLS;
            curs_set(hidden || !inside ? 0 : 1);
            if (inside) move(cursorRow, cursorColumn);
            refresh();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

static void AppendRestore(const char* capability) {
    char* s = tigetstr(const_cast<char*>(capability));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    std::size_t n = std::strlen(s);
    if (T.RestoreLength + n >= sizeof(T.Restore)) return;
    std::memcpy(T.Restore + T.RestoreLength, s, n);
    T.RestoreLength += n;
}

// On a signal that ends the program: leave the full screen with what was prepared (no curses
// call is safe here), then let the previous handler or the default action go on.
static void OnFatalSignal(int sig) {
    if (T.Showing) {
        T.Showing = 0;
        ssize_t ignored = write(T.OutputFd, T.Restore, T.RestoreLength);
        (void)ignored;
        if (T.HaveBefore) tcsetattr(T.OutputFd, TCSANOW, &T.Before);
    }
    for (int i = 0; i < CaughtCount; ++i)
        if (CaughtSignals[i] == sig) sigaction(sig, &T.Previous[i], nullptr);
    raise(sig);
}

static bool HandlersInstalled = false;

// Installed before newterm, so ncurses leaves these signals alone (it catches only those still at
// their default), and only once: a handler installed after ours chains to it, so ours stays.
static void InstallSignalHandlers() {
    if (HandlersInstalled) return;
    HandlersInstalled = true;
    for (int i = 0; i < CaughtCount; ++i) {
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(CaughtSignals[i], nullptr, &T.Previous[i]);
        // A signal the shell told us to ignore stays ignored.
        if (T.Previous[i].sa_handler == SIG_IGN) continue;
        sigaction(CaughtSignals[i], &action, nullptr);
    }
}

static void StopAtExit() { ZSS_TerminalDisplayStop(); }

void ZSS_TerminalDisplayStart() {
    if (T.Running || !isatty(T.OutputFd)) return;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0 || std::strcmp(term, "dumb") == 0) return;
    std::fflush(stdout);
    T.HaveBefore = tcgetattr(T.OutputFd, &T.Before) == 0;
    std::setlocale(LC_CTYPE, "");
    T.Input = std::fopen("/dev/null", "r");
    if (T.Input == nullptr) return;
    InstallSignalHandlers();
    // Ctrl-Z as well: curses' own handler would draw from inside the signal.
    ZSS_TerminalCatchStop();
    T.Screen = newterm(nullptr, stdout, T.Input);
    if (T.Screen == nullptr) {
        std::fclose(T.Input);
        T.Input = nullptr;
        return;
    }
    set_term(T.Screen);
    T.HaveProgramMode = tcgetattr(T.OutputFd, &T.ProgramMode) == 0;
    UseKeyboardModes();
    typeahead(-1);
    SetUpColours();
    BuildGlyphs();
    T.RestoreLength = 0;
    AppendRestore("sgr0");
    AppendRestore("cnorm");
    AppendRestore("rmcup");
    T.ShownValid = false;
    T.ShownLines = 0;
    T.ShownColumns = 0;
    T.Showing = 1;
    if (!T.ExitHookInstalled) {
        std::atexit(StopAtExit);
        T.ExitHookInstalled = true;
    }
    T.StopRequested.store(false, std::memory_order_release);
    T.Running = true;
    ZSS_TerminalDeferStop(true);
    T.Refresher = std::thread(RefreshLoop);
}

void ZSS_TerminalDisplayStop() {
    if (!T.Running) return;
    T.StopRequested.store(true, std::memory_order_release);
    if (T.Refresher.joinable()) T.Refresher.join();
    T.Showing = 0;
    curs_set(1);
    endwin();
    delscreen(T.Screen);
    T.Screen = nullptr;
    std::fclose(T.Input);
    T.Input = nullptr;
    if (T.HaveBefore) tcsetattr(T.OutputFd, TCSANOW, &T.Before);
    T.Running = false;
    ZSS_TerminalDeferStop(false);
}

bool ZSS_TerminalDisplayRunning() { return T.Running; }
