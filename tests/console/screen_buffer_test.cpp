/*
 * Drives the text screen through its writing, window, cursor and clearing calls, then reads back
 * cells, colours and the cursor position. The calls share one global ZSS_Screen, so the fixture
 * sets the text mode before each test to drop the window, colours and cursor the previous test
 * left. Cursor and window coordinates count from 1, and the cursor's are relative to the window,
 * while the cell array and WindowBottom count from 0.
 */
#include <gtest/gtest.h>

#include "tests/support/screen_probe.h"

class ScreenBuffer : public ::testing::Test {
protected:
    void SetUp() override { ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8); }
};

// The 80th character already wraps to row 2, and the line end then moves on to row 3. With 79
// characters nothing wraps, so only the line end counts.
TEST_F(ScreenBuffer, FullWidthLineEndLeavesOneEmptyRow) {
    ZSS_ScreenWriteLine(std::string(80, 'x'));
    EXPECT_EQ(ZSS_WhereX(), 1);
    EXPECT_EQ(ZSS_WhereY(), 3);
    ZSS_ScreenWriteLine(std::string(79, 'y'));
    EXPECT_EQ(ZSS_WhereY(), 4);
    EXPECT_EQ(ScreenText(2), Blank(80));
}

TEST_F(ScreenBuffer, WrapAndCoordinatesFollowTheWindow) {
    ZSS_Window(11, 5, 20, 8);
    // The window is ten columns wide, so "AB" wraps to its second row, screen row 6, and leaves
    // the cursor in column 3.
    ZSS_ScreenWrite("0123456789AB");
    EXPECT_EQ(ZSS_WhereX(), 3);
    EXPECT_EQ(ZSS_WhereY(), 2);
    EXPECT_EQ(ScreenText(5, 11, 20), "0123456789");
    EXPECT_EQ(ScreenText(6, 10, 13), " AB ");
    ZSS_GotoXY(11, 1);  // outside the window: ignored
    EXPECT_EQ(ZSS_WhereX(), 3);
    ZSS_GotoXY(10, 4);
    EXPECT_EQ(ZSS_WhereX(), 10);
    EXPECT_EQ(ZSS_WhereY(), 4);
    ZSS_Window(30, 1, 20, 5);  // impossible: ignored
    EXPECT_EQ(ZSS_WhereX(), 10);
}

TEST_F(ScreenBuffer, WritingPastTheBottomScrollsOnlyTheWindow) {
    ZSS_GotoXY(1, 4);
    ZSS_ScreenWrite("outside");
    ZSS_Window(1, 1, 10, 3);
    ZSS_ScreenWriteLine("a");
    ZSS_ScreenWriteLine("b");
    // The third line end falls on the window's last row, so "a" scrolls out and the cursor stays
    // on row 3.
    ZSS_ScreenWriteLine("c");
    EXPECT_EQ(ScreenText(1, 1, 10), "b" + Blank(9));
    EXPECT_EQ(ScreenText(2, 1, 10), "c" + Blank(9));
    EXPECT_EQ(ScreenText(3, 1, 10), Blank(10));
    EXPECT_EQ(ZSS_WhereY(), 3);
    EXPECT_EQ(ScreenText(4, 1, 7), "outside");
    // Writing into the bottom right cell scrolls too.
    ZSS_GotoXY(10, 3);
    ZSS_ScreenWrite("z");
    EXPECT_EQ(ScreenText(2, 10, 10), "z");
    EXPECT_EQ(ZSS_WhereX(), 1);
}

TEST_F(ScreenBuffer, ClearingUsesTheCurrentColoursWithinTheWindow) {
    ZSS_ScreenWrite(std::string(80, '#'));
    ZSS_Window(1, 1, 40, 10);
    ZSS_GotoXY(31, 1);
    ZSS_TextColour(15);
    ZSS_TextBackground(1);
    ZSS_ClearToEndOfLine();
    EXPECT_EQ(ScreenText(1), std::string(30, '#') + Blank(10) + std::string(40, '#'));
    EXPECT_EQ(BackgroundAt(40, 1), 1);
    EXPECT_EQ(BackgroundAt(41, 1), 0);
    EXPECT_EQ(ZSS_WhereX(), 31);
    ZSS_Window(5, 5, 6, 6);
    ZSS_GotoXY(2, 2);
    ZSS_ClearScreen();
    EXPECT_EQ(ZSS_WhereX(), 1);
    EXPECT_EQ(ZSS_WhereY(), 1);
    EXPECT_EQ(BackgroundAt(6, 6), 1);
    EXPECT_EQ(BackgroundAt(7, 6), 0);
}

TEST_F(ScreenBuffer, ControlsMoveTheCursorButRawTextShowsThemAsGlyphs) {
    // \r goes back to column 1, so "c" replaces "a"; \n only moves down, so "d" lands in column 2.
    ZSS_ScreenWrite("ab\rc\nd");
    EXPECT_EQ(ScreenText(1, 1, 2), "cb");
    EXPECT_EQ(ScreenText(2, 1, 3), " d ");
    ZSS_GotoXY(1, 5);
    // The explicit length keeps the zero byte, which would otherwise end the string.
    ZSS_ScreenWriteRaw(std::string("\r\n\0\xFE", 4));
    EXPECT_EQ(ZSS_Screen.Cells[4][0].Character, '\r');
    EXPECT_EQ(ZSS_Screen.Cells[4][1].Character, '\n');
    EXPECT_EQ(ScreenText(5, 3, 4), " ■");
    EXPECT_EQ(ZSS_WhereX(), 5);
    EXPECT_EQ(ZSS_WhereY(), 5);
}

TEST_F(ScreenBuffer, TextModeSetsRowsAndResetsEverything) {
    ZSS_TextColour(14);
    ZSS_Window(3, 3, 10, 10);
    ZSS_HideCursor();
    ZSS_ScreenWrite("x");
    ZSS_TextMode(ZSS_TEXT_C80);
    EXPECT_EQ(ZSS_Screen.Rows, 25);
    EXPECT_EQ(ZSS_Screen.WindowBottom, 24);
    EXPECT_EQ(ZSS_Screen.Attribute, 0x07);
    EXPECT_FALSE(ZSS_Screen.CursorHidden);
    EXPECT_EQ(ScreenText(3), Blank(80));
    ZSS_Window(1, 1, 80, 50);  // beyond 25 rows: ignored
    EXPECT_EQ(ZSS_Screen.WindowBottom, 24);
    EXPECT_FALSE(ZSS_TerminalDisplayRunning());  // standard output is not a terminal here
}
