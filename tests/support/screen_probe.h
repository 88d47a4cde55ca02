// Reading the screen buffer back in tests: rows as UTF-8 text, cells' colours.
#pragma once
#include <string>

#include "platform/console/console.h"
#include "platform/console/screen.h"

// Screen row `row` (1-based) from column `from` to `to`, as UTF-8.
inline std::string ScreenText(int row, int from = 1, int to = ZSS_SCREEN_COLUMNS) {
    std::string cp437;
    for (int c = from; c <= to; ++c) cp437 += static_cast<char>(ZSS_Screen.Cells[row - 1][c - 1].Character);
    return ZSS_Cp437StringToUtf8(cp437);
}

inline int TextColourAt(int column, int row) { return ZSS_Screen.Cells[row - 1][column - 1].Attribute & 0x0F; }
inline int BackgroundAt(int column, int row) { return ZSS_Screen.Cells[row - 1][column - 1].Attribute >> 4; }

// One hexadecimal digit per cell: the text colours of a run of columns.
inline std::string ColoursOf(int row, int from, int to) {
    std::string out;
    for (int c = from; c <= to; ++c) out += "0123456789ABCDEF"[TextColourAt(c, row)];
    return out;
}

inline std::string Blank(int n) { return std::string(n, ' '); }

inline std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
