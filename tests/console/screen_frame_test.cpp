// What the display takes from the screen: whole frames only, never one half drawn.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/screen_probe.h"

namespace {

class ScreenFrames : public ::testing::Test {
protected:
    ZSS_ScreenFrame Frame{};

    void SetUp() override { ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8); }
    void TearDown() override { ZSS_TextMode(ZSS_TEXT_C80); }  // ends a frame an assertion left open

    // Row `row` (1-based) of the frame the display took, as code page 437 text.
    std::string FrameRow(int row) const {
        std::string text;
        for (const ZSS_ScreenCell& cell : Frame.Cells[row - 1]) text += static_cast<char>(cell.Character);
        return text;
    }
};

TEST_F(ScreenFrames, OutsideAFrameEachOperationIsShownAsItIs) {
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, true));
    EXPECT_FALSE(ZSS_ScreenTakeFrame(Frame, false));  // nothing changed since
    ZSS_GotoXY(3, 2);
    ZSS_ScreenWrite("ab");
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, false));
    EXPECT_EQ(FrameRow(2), Blank(2) + "ab" + Blank(76));
    EXPECT_EQ(Frame.CursorColumn, 4);
    EXPECT_EQ(Frame.CursorRow, 1);
    EXPECT_EQ(Frame.Changes, ZSS_Screen.Changes);
    EXPECT_TRUE(ZSS_ScreenTakeFrame(Frame, true));
}

TEST_F(ScreenFrames, WhileAFrameIsDrawnTheDisplayKeepsTheLastWholeOne) {
    ZSS_ScreenWrite("old line");
    ZSS_HideCursor();
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, true));
    ZSS_ScreenBeginFrame();
    ZSS_GotoXY(1, 1);
    ZSS_ScreenWrite("new");
    // Nothing new to take, and taken anyway it is the screen as it stood at the begin, cursor too.
    EXPECT_FALSE(ZSS_ScreenTakeFrame(Frame, false));
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, true));
    EXPECT_EQ(FrameRow(1), "old line" + Blank(72));
    EXPECT_EQ(Frame.CursorColumn, 8);
    EXPECT_TRUE(Frame.CursorHidden);
    // An inner pair does not end the outer frame.
    ZSS_ScreenBeginFrame();
    ZSS_ScreenWrite(" line");
    ZSS_ScreenEndFrame();
    EXPECT_FALSE(ZSS_ScreenTakeFrame(Frame, false));
    ZSS_ScreenWrite("!");
    ZSS_ScreenEndFrame();
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, false));
    EXPECT_EQ(FrameRow(1), "new line!" + Blank(71));
    EXPECT_EQ(Frame.CursorColumn, 9);
    // An end without a begin changes nothing.
    ZSS_ScreenEndFrame();
    ZSS_ScreenWrite("?");
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, false));
    EXPECT_EQ(FrameRow(1), "new line!?" + Blank(70));
}

TEST_F(ScreenFrames, SettingATextModeEndsAnOpenFrame) {
    ZSS_ScreenBeginFrame();
    ZSS_ScreenWrite("never ended");
    ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8);
    ZSS_ScreenWrite("shown");
    ASSERT_TRUE(ZSS_ScreenTakeFrame(Frame, false));
    EXPECT_EQ(FrameRow(1), "shown" + Blank(75));
}

// Each frame fills the screen's first 79 columns with its own letter, a piece at a time, and puts
// the cursor back at the top left; the last column is never written, so that no write scrolls.
// Every copy the display thread takes must be one such frame, none older than the one before it.
// At the middle of each frame the drawing waits for a copy, so that copies fall inside frames
// whatever the threads' speeds; without the frame marks every one of those would be torn.
TEST_F(ScreenFrames, ACopyTakenWhileAnotherThreadDrawsIsAlwaysAWholeFrame) {
    constexpr int Frames = 200;
    std::atomic<int> copies{0};
    std::atomic<bool> drawing{true};
    int taken = 0, torn = 0, older = 0;
    std::string firstTorn;  // the first column of the first torn copy
    std::thread display([&] {
        ZSS_ScreenFrame frame{};
        uint32_t changes = 0;
        for (bool more = true; more;) {
            more = drawing.load(std::memory_order_acquire);  // one more copy after the last frame
            ZSS_ScreenTakeFrame(frame, true);
            const uint8_t letter = frame.Cells[0][0].Character;
            bool whole = frame.CursorColumn == 0 && frame.CursorRow == 0;
            for (int r = 0; r < ZSS_SCREEN_ROWS; ++r)
                for (int c = 0; c < ZSS_SCREEN_COLUMNS; ++c)
                    whole = whole && frame.Cells[r][c].Character == (c < ZSS_SCREEN_COLUMNS - 1 ? letter : ' ');
            if (!whole && torn++ == 0)
                for (int r = 0; r < ZSS_SCREEN_ROWS; ++r) firstTorn += static_cast<char>(frame.Cells[r][0].Character);
            if (frame.Changes < changes) ++older;
            changes = frame.Changes;
            ++taken;
            copies.fetch_add(1, std::memory_order_release);
        }
    });
    for (int f = 0; f < Frames; ++f) {
        const std::string letters(ZSS_SCREEN_COLUMNS / 2, static_cast<char>('A' + f % 26));
        ZSS_ScreenBeginFrame();
        for (int row = 1; row <= ZSS_SCREEN_ROWS; ++row) {
            if (row == ZSS_SCREEN_ROWS / 2) {
                // Two more, so that one of them began after this point.
                const int before = copies.load(std::memory_order_acquire);
                while (copies.load(std::memory_order_acquire) < before + 2) std::this_thread::yield();
            }
            ZSS_GotoXY(1, row);
            ZSS_ScreenWrite(letters);
            ZSS_ScreenWrite(letters.substr(1));
        }
        ZSS_GotoXY(1, 1);
        ZSS_ScreenEndFrame();
    }
    drawing.store(false, std::memory_order_release);
    display.join();
    EXPECT_EQ(torn, 0) << "of " << taken << " copies; the first torn one's first column: " << firstTorn;
    EXPECT_EQ(older, 0);
    EXPECT_GE(taken, 2 * Frames);
}

}  // namespace
