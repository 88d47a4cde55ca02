// Code page 437 characters reach the terminal as UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"

TEST(Cp437, ScreenCharactersBecomeUtf8) {
    EXPECT_EQ(ZSS_Cp437ToUtf8(0xFE), "■");
    EXPECT_EQ(ZSS_Cp437ToUtf8(0x18), "↑");
    EXPECT_EQ(ZSS_Cp437ToUtf8(0x1B), "←");
    EXPECT_EQ(ZSS_Cp437ToUtf8('A'), "A");
    std::string out;
    ZSS_ConsoleCapture(&out);
    ZSS_WriteChar(0xFE);
    // The space ends the hex escape, since a hex digit straight after \xFE would be read as part
    // of it.
    ZSS_WriteLine("\xFE ok");
    // Ends the capture while `out`, whose address the console holds, still exists.
    ZSS_ConsoleCapture(nullptr);
    EXPECT_EQ(out, "■■ ok\n");
}
