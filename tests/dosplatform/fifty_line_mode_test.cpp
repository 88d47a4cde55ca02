#include <gtest/gtest.h>

#include "platform/console/screen.h"
#include "platform/dos/bios.h"

// The DOS build asks the video BIOS for the 8x8 font after the mode set; in the other order the
// mode set would take the font back and leave 25 rows.
TEST(FiftyLineMode, DosSetsTheModeThenTheFontAndHidesTheCursor) {
    ZSS_BiosReset();
    ZSS_TextMode(ZSS_TEXT_C80);
    ZSS_EnterFiftyLineMode();
    EXPECT_EQ(ZSS_BiosVideoMode(), 3);
    EXPECT_EQ(ZSS_BiosTextRows(), 50u);
    EXPECT_EQ(ZSS_Screen.Rows, 50);
    EXPECT_EQ(ZSS_Screen.WindowBottom, 49);
    EXPECT_TRUE(ZSS_Screen.CursorHidden);
}
