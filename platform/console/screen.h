// The colour text screen of the full player: an 80x50 cell buffer with an output window, a
// cursor and the write rules the player draws with, shown on the terminal while 50 rows are set.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int ZSS_SCREEN_COLUMNS = 80;
constexpr int ZSS_SCREEN_ROWS = 50;

// Text modes: colour 80x25, and the same with the 8x8 font, which gives 50 rows.
constexpr uint16_t ZSS_TEXT_C80 = 3;
constexpr uint16_t ZSS_TEXT_FONT8X8 = 256;

struct ZSS_ScreenCell {
    uint8_t Character;  // code page 437
    uint8_t Attribute;  // background * 16 + text colour
};

struct ZSS_ScreenState {
    ZSS_ScreenCell Cells[ZSS_SCREEN_ROWS][ZSS_SCREEN_COLUMNS];
    uint8_t Rows;       // 25 or 50
    uint8_t Attribute;  // colours of the next text
    // Window and cursor in 0-based screen coordinates; the window's edges are inclusive.
    uint8_t WindowLeft;
    uint8_t WindowTop;
    uint8_t WindowRight;
    uint8_t WindowBottom;
    uint8_t CursorColumn;
    uint8_t CursorRow;
    bool CursorHidden;
    uint32_t Changes;  // counts every change, so the display knows when to look
};

// The screen's state. The program's thread changes it through the operations below, each under
// the screen's lock; the display thread sees it only through ZSS_ScreenTakeFrame.
extern ZSS_ScreenState ZSS_Screen;

// A whole frame, as the display shows it.
struct ZSS_ScreenFrame {
    ZSS_ScreenCell Cells[ZSS_SCREEN_ROWS][ZSS_SCREEN_COLUMNS];
    uint8_t CursorColumn;
    uint8_t CursorRow;
    bool CursorHidden;
    uint32_t Changes;  // the screen's change count when it stood so
};

// The drawing between the two calls reaches the display as one frame: until the end the display
// goes on showing the screen as it stood at the begin, so it never shows a line half drawn.
// Frames nest (the outermost pair counts); setting a text mode ends an open one. Outside a frame
// each operation below is a frame of its own.
void ZSS_ScreenBeginFrame();
void ZSS_ScreenEndFrame();
// For the display: copies the last whole frame into `frame` when its change count differs from
// the one `frame` holds, or in any case with `always`. Returns whether it copied.
bool ZSS_ScreenTakeFrame(ZSS_ScreenFrame& frame, bool always);
// For the display: sleeps until the last whole frame's change count differs from `shownChanges`,
// ZSS_ScreenWakeDisplay is called (the wake count differs from `wakes`, read before with
// ZSS_ScreenDisplayWakes), or `longestMs` has passed.
void ZSS_ScreenWaitForChange(uint32_t shownChanges, uint32_t wakes, uint32_t longestMs);
uint32_t ZSS_ScreenDisplayWakes();
void ZSS_ScreenWakeDisplay();

// Sets the mode (ZSS_TEXT_C80, optionally + ZSS_TEXT_FONT8X8): whole-screen window, light grey on
// black, cleared, cursor shown at the top left. 50 rows bring the terminal display up; 25 rows
// give the terminal back, and later text goes to line output.
void ZSS_TextMode(uint16_t mode);
void ZSS_TextColour(uint8_t colour);      // 0..15
void ZSS_TextBackground(uint8_t colour);  // 0..7
// 1-based screen columns and rows; an impossible window is ignored. The cursor goes to its top left.
void ZSS_Window(int left, int top, int right, int bottom);
// 1-based, within the window; a place outside it is ignored.
void ZSS_GotoXY(int column, int row);
int ZSS_WhereX();
int ZSS_WhereY();
void ZSS_ClearScreen();  // the window, in the current colours
void ZSS_ClearToEndOfLine();
void ZSS_HideCursor();

// Writes at the cursor in the current colours. A carriage return goes to the window's first
// column, a line feed one row down; writing into the window's last column moves the cursor to the
// first column of the next row; moving past the window's bottom scrolls it up one row.
void ZSS_ScreenWrite(std::string_view text);
void ZSS_ScreenWriteChar(uint8_t character);
// The text, then a line end (carriage return and line feed).
void ZSS_ScreenWriteLine(std::string_view text = {});
// Every byte as its glyph, line ends included: for names taken from files, which must not move
// the cursor about.
void ZSS_ScreenWriteRaw(std::string_view bytes);

// The terminal display (screen_terminal.cpp). It runs only when standard output is a terminal
// that can place its cursor; otherwise the buffer is all there is, and
// ZSS_TerminalDisplayUnavailable says why (empty while the display runs). A terminal smaller than
// the screen is asked to grow to it; while it stays smaller, a notice takes the screen's place
// and says what is needed. Stopping gives the terminal back as it was; `clearAfter` (the 80x25
// mode) also clears it and gives it back the size it had before it was asked to grow.
void ZSS_TerminalDisplayStart();
void ZSS_TerminalDisplayStop(bool clearAfter = false);
bool ZSS_TerminalDisplayRunning();
std::string ZSS_TerminalDisplayUnavailable();

// What differs between the builds' full-screen set-up (platform/dos, platform/os2).
// DOS: the 8x8-font mode, the video BIOS's 50-line set-up, hidden cursor. OS/2: 50 console rows.
void ZSS_EnterFiftyLineMode();
// The quiet mode's pause per key poll. DOS: gives the time slice to the host (multiplex 1680h).
// OS/2: a 32 ms sleep.
void ZSS_ReleaseTimeSlice();
