// Shows the screen buffer on the terminal through ncursesw: a refresh thread copies the last whole
// frame, when it changed, at most about 60 times a second. ncurses only ever writes: keys stay
// with the keyboard module, so ncurses reads from /dev/null and keeps the input modes the keyboard
// chose. The keyboard should be started first: each then gives back the terminal mode it found,
// in reverse order.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/console/terminal.h"
#include "platform/host/printable.h"

namespace {

enum class ColourDepth { Mono, Eight, Sixteen };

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
    // The size the terminal had at the start, and the one asked of it when that was too small
    // (0 rows: nothing asked).
    winsize Original{};
    winsize Requested{};
    char Clear[64] = {};
    std::size_t ClearLength = 0;
    std::string Unavailable;  // why the last start showed nothing
    // Written by a signal handler, so prepared beforehand.
    char Restore[128] = {};
    std::size_t RestoreLength = 0;
    volatile std::sig_atomic_t Showing = 0;
    // The signals that end the program (ZSS_EndingSignals) and the actions they had.
    int Caught[ZSS_MAX_ENDING_SIGNALS] = {};
    int CaughtCount = 0;
    struct sigaction Previous[ZSS_MAX_ENDING_SIGNALS] = {};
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

static bool TerminalSize(winsize& size) {
    return ioctl(T.OutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
}

static bool LargeEnough(int rows, int columns) {
    return rows >= ZSS_SCREEN_ROWS && columns >= ZSS_SCREEN_COLUMNS;
}

static bool Capability(const char* name, char*& value) {
    value = tigetstr(const_cast<char*>(name));
    return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// xterm's window-size request (CSI 8 ; rows ; columns t), which most terminal emulators honour.
// It goes only to a terminal that addresses its cursor the ECMA-48 way, since such a terminal
// ignores a control sequence it does not know; others could show it as text.
static bool RequestSize(int rows, int columns) {
    char* cup;
    if (!Capability("cup", cup) || std::strncmp(cup, "\033[", 2) != 0) return false;
    char request[32];
    int n = std::snprintf(request, sizeof request, "\033[8;%d;%dt", rows, columns);
    return write(T.OutputFd, request, static_cast<std::size_t>(n)) == n;
}

// A terminal smaller than the screen is asked for the screen's size, keeping what it has more.
static void AskForTheScreenSize() {
    T.Requested = winsize{};
    if (!TerminalSize(T.Original) || LargeEnough(T.Original.ws_row, T.Original.ws_col)) return;
    winsize wanted{};
    wanted.ws_row = T.Original.ws_row > ZSS_SCREEN_ROWS ? T.Original.ws_row : ZSS_SCREEN_ROWS;
    wanted.ws_col = T.Original.ws_col > ZSS_SCREEN_COLUMNS ? T.Original.ws_col : ZSS_SCREEN_COLUMNS;
    if (RequestSize(wanted.ws_row, wanted.ws_col)) T.Requested = wanted;
}

// A terminal that honours the request resizes within a few frames; waiting that long keeps the
// notice from flashing up before the screen.
static void WaitForTheRequestedSize() {
    for (int i = 0; i < 25 && !T.StopRequested.load(std::memory_order_acquire); ++i) {
        winsize size;
        if (TerminalSize(size) && LargeEnough(size.ws_row, size.ws_col)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The display keeps to the terminal's size itself: curses learns of a resize only when it
// refreshes, and nothing is refreshed while the screen stands still (the quiet mode).
static bool FollowTheSize() {
    winsize size;
    if (TerminalSize(size) && (size.ws_row != LINES || size.ws_col != COLS)) resizeterm(size.ws_row, size.ws_col);
    if (LINES == T.ShownLines && COLS == T.ShownColumns) return false;
    T.ShownLines = LINES;
    T.ShownColumns = COLS;
    return true;
}

// `text` broken at blanks into lines of at most `width` characters (a longer word is cut).
static std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(line);
            line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Shown instead of the screen while the terminal is too small for it; the music plays on.
static void PaintTooSmallNotice() {
    const std::string paragraphs[] = {
        "The player's screen needs a terminal of 80 columns and 50 rows;",
        "this one has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) + " rows.",
        "Enlarge the window (or make its font smaller) and the screen appears.",
        "The music plays on meanwhile; Esc stops it.",
    };
    std::vector<std::string> lines;
    std::size_t widest = 0;
    for (const std::string& paragraph : paragraphs)
        for (const std::string& line : Wrapped(paragraph, static_cast<std::size_t>(COLS))) {
            widest = line.size() > widest ? line.size() : widest;
            lines.push_back(line);
        }
    attr_t attrs;
    short pair;
    CellLook(0x0F, attrs, pair);
    erase();
    attr_set(attrs, pair, nullptr);
    int top = LINES > static_cast<int>(lines.size()) ? (LINES - static_cast<int>(lines.size())) / 2 : 0;
    int left = (COLS - static_cast<int>(widest)) / 2;
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i)
        mvaddstr(top + static_cast<int>(i), left, lines[i].c_str());
    attr_set(A_NORMAL, 0, nullptr);
    curs_set(0);
    refresh();
}

static void RefreshLoop() {
    // Only whole frames: a copy taken while the program draws would show a line half drawn.
    static ZSS_ScreenFrame frame;
    bool first = true;
    auto shownAt = std::chrono::steady_clock::now();
    if (T.Requested.ws_row != 0) WaitForTheRequestedSize();
    while (!T.StopRequested.load(std::memory_order_acquire)) {
        const uint32_t wakes = ZSS_ScreenDisplayWakes();
        if (ZSS_TerminalTakeStopRequest()) {
            StopAndComeBack();
            first = true;  // the next refresh brings the full screen back
        }
        bool changed = ZSS_ScreenTakeFrame(frame, first);
        if (FollowTheSize() || first) {
            T.ShownValid = false;
            clearok(stdscr, TRUE);
            erase();
            changed = true;
            if (!LargeEnough(LINES, COLS)) PaintTooSmallNotice();
        }
        first = false;
        if (changed && LargeEnough(LINES, COLS)) {
            PaintCells(frame.Cells);
            bool inside = frame.CursorRow < LINES && frame.CursorColumn < COLS;
            curs_set(frame.CursorHidden || !inside ? 0 : 1);
            if (inside) move(frame.CursorRow, frame.CursorColumn);
            refresh();
            shownAt = std::chrono::steady_clock::now();
        }
        // Then nothing until the program has drawn a new frame: a screen that stands still (the
        // quiet mode) costs no wake-ups but those that follow the terminal's size and Ctrl-Z.
        if (T.StopRequested.load(std::memory_order_acquire)) break;
        ZSS_ScreenWaitForChange(frame.Changes, wakes, 100);
        // At most about 60 refreshes a second: a frame that comes sooner waits for its turn.
        std::this_thread::sleep_until(shownAt + std::chrono::milliseconds(16));
    }
}

// Leaving the full screen for 80x25 text: the terminal gets back the size it had, unless the
// user has changed it since, and is cleared.
static void GiveBackTextScreen() {
    winsize size;
    if (T.Requested.ws_row != 0 && TerminalSize(size) && size.ws_row == T.Requested.ws_row &&
        size.ws_col == T.Requested.ws_col)
        RequestSize(T.Original.ws_row, T.Original.ws_col);
    ssize_t ignored = write(T.OutputFd, T.Clear, T.ClearLength);
    (void)ignored;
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
    for (int i = 0; i < T.CaughtCount; ++i)
        if (T.Caught[i] == sig) sigaction(sig, &T.Previous[i], nullptr);
    raise(sig);
}

static bool FatalHandlersInstalled = false;

// Installed before newterm, so ncurses leaves these signals alone (it catches only those still at
// their default), and only once: a handler installed after ours chains to it, so ours stays.
static void InstallSignalHandlers() {
    if (FatalHandlersInstalled) return;
    FatalHandlersInstalled = true;
    T.CaughtCount = ZSS_EndingSignals(T.Caught);
    ZSS_TerminalCatchSignals(T.Caught, T.CaughtCount, OnFatalSignal, T.Previous);
}

static void StopAtExit() { ZSS_TerminalDisplayStop(); }

// newterm has set the terminal up; a terminal that cannot place its cursor cannot show the screen.
static void AbandonTerminal(std::string reason) {
    endwin();
    delscreen(T.Screen);
    T.Screen = nullptr;
    std::fclose(T.Input);
    T.Input = nullptr;
    if (T.HaveBefore) tcsetattr(T.OutputFd, TCSANOW, &T.Before);
    T.Unavailable = std::move(reason);
}

void ZSS_TerminalDisplayStart() {
    if (T.Running) return;
    T.Unavailable.clear();
    if (!isatty(T.OutputFd)) {
        T.Unavailable = "standard output is not a terminal";
        return;
    }
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == 0) {
        T.Unavailable = "TERM is not set";
        return;
    }
    const std::string named = "TERM=" + ZSS_Printable(term);
    std::fflush(stdout);
    T.HaveBefore = tcgetattr(T.OutputFd, &T.Before) == 0;
    std::setlocale(LC_CTYPE, "");
    T.Input = std::fopen("/dev/null", "r");
    if (T.Input == nullptr) {
        T.Unavailable = "/dev/null cannot be opened";
        return;
    }
    InstallSignalHandlers();
    // Ctrl-Z as well: curses' own handler would draw from inside the signal.
    ZSS_TerminalCatchStop();
    T.Screen = newterm(nullptr, stdout, T.Input);
    if (T.Screen == nullptr) {
        std::fclose(T.Input);
        T.Input = nullptr;
        if (T.HaveBefore) tcsetattr(T.OutputFd, TCSANOW, &T.Before);
        T.Unavailable = "the terminal type " + named + " is unknown here";
        return;
    }
    set_term(T.Screen);
    char* capability;
    if (!Capability("cup", capability)) {  // TERM=dumb among others
        AbandonTerminal("the terminal (" + named + ") cannot place its cursor");
        return;
    }
    char* clear;
    T.ClearLength = 0;
    if (Capability("clear", clear) && std::strlen(clear) < sizeof T.Clear) {
        T.ClearLength = std::strlen(clear);
        std::memcpy(T.Clear, clear, T.ClearLength);
    }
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
    AskForTheScreenSize();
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

void ZSS_TerminalDisplayStop(bool clearAfter) {
    if (!T.Running) return;
    T.StopRequested.store(true, std::memory_order_release);
    ZSS_ScreenWakeDisplay();
    if (T.Refresher.joinable()) T.Refresher.join();
    T.Showing = 0;
    curs_set(1);
    endwin();
    if (clearAfter) GiveBackTextScreen();
    delscreen(T.Screen);
    T.Screen = nullptr;
    std::fclose(T.Input);
    T.Input = nullptr;
    if (T.HaveBefore) tcsetattr(T.OutputFd, TCSANOW, &T.Before);
    T.Running = false;
    ZSS_TerminalDeferStop(false);
}

bool ZSS_TerminalDisplayRunning() { return T.Running; }

std::string ZSS_TerminalDisplayUnavailable() { return T.Running ? std::string() : T.Unavailable; }
