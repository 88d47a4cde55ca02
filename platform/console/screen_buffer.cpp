/*
 * Keeps the text screen as a cell buffer that the program's thread draws into and the display
 * reads as whole frames. Each drawing operation takes the one lock, changes the state through the
 * static helpers, and raises the change count, which wakes the display unless a frame is open. The
 * display sleeps in ZSS_ScreenWaitForChange and then copies with ZSS_ScreenTakeFrame. The lock is
 * not recursive, so the helpers rely on their caller holding it and must not call the public
 * operations.
 */
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/console/screen.h"

static constexpr uint8_t NormalAttribute = 0x07;

ZSS_ScreenState ZSS_Screen = [] {
    ZSS_ScreenState s{};
    for (auto& row : s.Cells)
        for (auto& cell : row) cell = {' ', NormalAttribute};
    s.Rows = 25;
    s.Attribute = NormalAttribute;
    s.WindowRight = ZSS_SCREEN_COLUMNS - 1;
    s.WindowBottom = 24;
    return s;
}();

// Built on first use, so it is ready even for a call made while other static objects are still
// being set up.
static std::mutex& ScreenLock() {
    static std::mutex lock;
    return lock;
}

using Guard = std::lock_guard<std::mutex>;

// While a frame is open the display is given the screen as it stood when the frame began: one
// copy per frame, taken by the program's thread, and nothing allocated.
static int FrameDepth = 0;
// Meaningful only while FrameDepth is above zero.
static ZSS_ScreenFrame FrameStart;

// The display sleeps until there is a new frame to take (ZSS_ScreenWaitForChange).
static std::condition_variable& ChangeWake() {
    static std::condition_variable wake;
    return wake;
}
// A count rather than a flag: a wake that comes between reading it and starting to wait still
// shows as a difference.
static uint32_t DisplayWakes = 0;

// Lock held: the change count of the last whole frame.
static uint32_t WholeFrameChanges() { return FrameDepth > 0 ? FrameStart.Changes : ZSS_Screen.Changes; }

// Lock held: the screen has changed; outside a frame that is a whole frame for the display.
static void MarkChanged() {
    ++ZSS_Screen.Changes;
    // Inside a frame only the count moves; ZSS_ScreenEndFrame does the waking.
    if (FrameDepth == 0) ChangeWake().notify_all();
}

static void CopyScreen(ZSS_ScreenFrame& frame) {
    std::memcpy(frame.Cells, ZSS_Screen.Cells, sizeof frame.Cells);
    frame.CursorColumn = ZSS_Screen.CursorColumn;
    frame.CursorRow = ZSS_Screen.CursorRow;
    frame.CursorHidden = ZSS_Screen.CursorHidden;
    frame.Changes = ZSS_Screen.Changes;
}

void ZSS_ScreenBeginFrame() {
    Guard g(ScreenLock());
    // Only the outermost begin takes the copy; a nested one would put half-drawn content into it.
    if (FrameDepth++ == 0) CopyScreen(FrameStart);
}

void ZSS_ScreenEndFrame() {
    Guard g(ScreenLock());
    // An end without an open frame does nothing, as when ZSS_TextMode closed the frame in between.
    if (FrameDepth > 0 && --FrameDepth == 0) ChangeWake().notify_all();
}

uint32_t ZSS_ScreenDisplayWakes() {
    Guard g(ScreenLock());
    return DisplayWakes;
}

void ZSS_ScreenWaitForChange(uint32_t shownChanges, uint32_t wakes, uint32_t longestMs) {
    std::unique_lock<std::mutex> lock(ScreenLock());
    // The condition is tested before sleeping and after each wake-up, so an earlier change is not
    // missed and a spurious wake-up goes back to sleep.
    ChangeWake().wait_for(lock, std::chrono::milliseconds(longestMs),
                          [&] { return DisplayWakes != wakes || WholeFrameChanges() != shownChanges; });
}

void ZSS_ScreenWakeDisplay() {
    Guard g(ScreenLock());
    ++DisplayWakes;
    ChangeWake().notify_all();
}

bool ZSS_ScreenTakeFrame(ZSS_ScreenFrame& frame, bool always) {
    Guard g(ScreenLock());
    const bool open = FrameDepth > 0;
    // If a frame opens at count 40 and three writes raise it to 43, a display holding 40 gets
    // false until the frame ends, then copies the screen with count 43.
    if (!always && frame.Changes == WholeFrameChanges()) return false;
    if (open)
        frame = FrameStart;
    else
        CopyScreen(frame);
    return true;
}

// Both ends are inclusive. Blanks take the current attribute, so cleared areas show the current
// background.
static void FillRow(int row, int from, int to) {
    for (int c = from; c <= to; ++c) ZSS_Screen.Cells[row][c] = {' ', ZSS_Screen.Attribute};
}

static void ClearWindow() {
    ZSS_ScreenState& s = ZSS_Screen;
    for (int r = s.WindowTop; r <= s.WindowBottom; ++r) FillRow(r, s.WindowLeft, s.WindowRight);
    s.CursorColumn = s.WindowLeft;
    s.CursorRow = s.WindowTop;
}

// Keeps the column. On the window's bottom row the cursor stays and the contents move up instead.
static void LineFeed() {
    ZSS_ScreenState& s = ZSS_Screen;
    if (s.CursorRow < s.WindowBottom) {
        ++s.CursorRow;
        return;
    }
    int width = s.WindowRight - s.WindowLeft + 1;
    // Goes from the top down, so each row is copied before it is overwritten. Only the window's
    // columns move; in a one-row window the loop does nothing and the row is just blanked.
    for (int r = s.WindowTop; r < s.WindowBottom; ++r)
        std::memmove(&s.Cells[r][s.WindowLeft], &s.Cells[r + 1][s.WindowLeft],
                     sizeof(ZSS_ScreenCell) * width);
    FillRow(s.WindowBottom, s.WindowLeft, s.WindowRight);
}

// Wraps as soon as the last column is filled, so the cursor is always left inside the window, and
// a glyph in the bottom right cell scrolls at once.
static void PutGlyph(uint8_t c) {
    ZSS_ScreenState& s = ZSS_Screen;
    s.Cells[s.CursorRow][s.CursorColumn] = {c, s.Attribute};
    if (s.CursorColumn < s.WindowRight) {
        ++s.CursorColumn;
        return;
    }
    s.CursorColumn = s.WindowLeft;
    LineFeed();
}

static void PutChar(uint8_t c) {
    if (c == '\r')
        ZSS_Screen.CursorColumn = ZSS_Screen.WindowLeft;
    else if (c == '\n')
        LineFeed();
    else
        PutGlyph(c);
}

void ZSS_TextMode(uint16_t mode) {
    bool fifty = (mode & ZSS_TEXT_FONT8X8) != 0;
    {
        Guard g(ScreenLock());
        // A new mode is a new screen: whatever was being drawn on the old one is over.
        FrameDepth = 0;
        ZSS_ScreenState& s = ZSS_Screen;
        s.Rows = fifty ? ZSS_SCREEN_ROWS : 25;
        s.Attribute = NormalAttribute;
        s.WindowLeft = 0;
        s.WindowTop = 0;
        s.WindowRight = ZSS_SCREEN_COLUMNS - 1;
        s.WindowBottom = static_cast<uint8_t>(s.Rows - 1);
        s.CursorHidden = false;
        // Clears all 50 rows even for a 25-row mode, so nothing old remains below the visible
        // part.
        for (int r = 0; r < ZSS_SCREEN_ROWS; ++r) FillRow(r, 0, ZSS_SCREEN_COLUMNS - 1);
        s.CursorColumn = 0;
        s.CursorRow = 0;
        MarkChanged();
    }
    // The display takes the lock itself.
    if (fifty)
        ZSS_TerminalDisplayStart();
    else
        ZSS_TerminalDisplayStop(true);
}

void ZSS_TextColour(uint8_t colour) {
    Guard g(ScreenLock());
    // Replaces the low four bits and keeps the background: 0x17 with colour 14 becomes 0x1E. No
    // cell changes, so the display is not told.
    ZSS_Screen.Attribute = static_cast<uint8_t>((ZSS_Screen.Attribute & 0x70) | (colour & 0x0F));
}

void ZSS_TextBackground(uint8_t colour) {
    Guard g(ScreenLock());
    ZSS_Screen.Attribute = static_cast<uint8_t>((ZSS_Screen.Attribute & 0x0F) | ((colour & 0x07) << 4));
}

void ZSS_Window(int left, int top, int right, int bottom) {
    Guard g(ScreenLock());
    ZSS_ScreenState& s = ZSS_Screen;
    // Checked before anything is stored, so a refused window leaves the old one and the cursor
    // alone. The bottom is held to the current mode's rows: 50 is refused while 25 are set.
    if (left < 1 || top < 1 || left > right || top > bottom || right > ZSS_SCREEN_COLUMNS ||
        bottom > s.Rows)
        return;
    s.WindowLeft = static_cast<uint8_t>(left - 1);
    s.WindowTop = static_cast<uint8_t>(top - 1);
    s.WindowRight = static_cast<uint8_t>(right - 1);
    s.WindowBottom = static_cast<uint8_t>(bottom - 1);
    s.CursorColumn = s.WindowLeft;
    s.CursorRow = s.WindowTop;
    MarkChanged();
}

void ZSS_GotoXY(int column, int row) {
    Guard g(ScreenLock());
    ZSS_ScreenState& s = ZSS_Screen;
    // With the window's left edge at screen column 10 (stored as 9), column 3 gives 9 + 3 - 1 =
    // 11, the 0-based form of screen column 12.
    int c = s.WindowLeft + column - 1;
    int r = s.WindowTop + row - 1;
    if (column < 1 || row < 1 || c > s.WindowRight || r > s.WindowBottom) return;
    s.CursorColumn = static_cast<uint8_t>(c);
    s.CursorRow = static_cast<uint8_t>(r);
    MarkChanged();
}

int ZSS_WhereX() {
    Guard g(ScreenLock());
    return ZSS_Screen.CursorColumn - ZSS_Screen.WindowLeft + 1;
}

int ZSS_WhereY() {
    Guard g(ScreenLock());
    return ZSS_Screen.CursorRow - ZSS_Screen.WindowTop + 1;
}

void ZSS_ClearScreen() {
    Guard g(ScreenLock());
    ClearWindow();
    MarkChanged();
}

void ZSS_ClearToEndOfLine() {
    Guard g(ScreenLock());
    // Includes the cell under the cursor and leaves the cursor where it is.
    FillRow(ZSS_Screen.CursorRow, ZSS_Screen.CursorColumn, ZSS_Screen.WindowRight);
    MarkChanged();
}

void ZSS_HideCursor() {
    Guard g(ScreenLock());
    ZSS_Screen.CursorHidden = true;
    MarkChanged();
}

void ZSS_ScreenWrite(std::string_view text) {
    Guard g(ScreenLock());
    // The whole text is written under one lock and counted as one change, so the display cannot
    // catch part of it.
    for (char c : text) PutChar(static_cast<uint8_t>(c));
    MarkChanged();
}

void ZSS_ScreenWriteChar(uint8_t character) {
    Guard g(ScreenLock());
    PutChar(character);
    MarkChanged();
}

void ZSS_ScreenWriteLine(std::string_view text) {
    Guard g(ScreenLock());
    for (char c : text) PutChar(static_cast<uint8_t>(c));
    // Text that exactly fills the row has already wrapped, so this line end moves down once more:
    // 80 characters from column 1 of a full-width window leave an empty row after them.
    PutChar('\r');
    PutChar('\n');
    MarkChanged();
}

void ZSS_ScreenWriteRaw(std::string_view bytes) {
    Guard g(ScreenLock());
    // Skips PutChar's handling of line ends, so byte 0x0A is stored as a cell like any other;
    // wrapping and scrolling still apply.
    for (char c : bytes) PutGlyph(static_cast<uint8_t>(c));
    MarkChanged();
}
