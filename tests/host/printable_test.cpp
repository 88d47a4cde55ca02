// User text in messages: control bytes escaped, everything else as it came.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/printable.h"

namespace {

TEST(Printable, EscapesWhatATerminalWouldActOn) {
    struct Case {
        std::string Text;
        std::string Shown;
    };
    const Case cases[] = {
        {"song.xm", "song.xm"},
        {"2:+ 2.5:right", "2:+ 2.5:right"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x96\xa0 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x96\xa0 \xf0\x9f\x8e\xb5"},  // UTF-8 kept
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},         // C1 control (CSI) in UTF-8
        {"\x9b" "31m", "\\x9b31m"},                  // C1 control as a lone byte
        {"\xc3", "\\xc3"},                           // cut sequence
        {"\xc0\xaf", "\\xc0\\xaf"},                  // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},         // surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Text));
        EXPECT_EQ(ZSS_Printable(c.Text), c.Shown);
    }
}

// A quoted setting keeps its first bytes, escaped, and says that it goes on.
TEST(Printable, CutKeepsTheStartAndMarksTheCut) {
    EXPECT_EQ(ZSS_PrintableCut("short", 8), "short");
    EXPECT_EQ(ZSS_PrintableCut("exactly8", 8), "exactly8");
    EXPECT_EQ(ZSS_PrintableCut("a\nlonger one", 4), "a\\nlo...");
    EXPECT_EQ(ZSS_PrintableCut(std::string(100000, 'x'), 64), std::string(64, 'x') + "...");
}

}  // namespace
