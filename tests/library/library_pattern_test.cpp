// zss_pattern, the pattern view's cells: the bytes the file holds, packed or not, row by row in
// the module's channels; the rows as the player plays them; a count that cuts the cells short;
// data cut short reading as empty cells; and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library/library_fixture.h"

namespace {
// Three channels; pattern 0 packed, pattern 1 of five plain bytes a cell, pattern 2 whose data
// ends within its second row.
XmSong CellsSong() {
    XmSong song;
    song.Channels = 3;
    song.Orders = {0, 1, 2};
    for (int p = 0; p < 3; ++p) {
        XmPattern pattern = XmEmptyPattern(static_cast<uint16_t>(4 + p), 3);
        pattern.At(0, 0) = {49, 1, 0x40, 0x0C, 0x20};
        pattern.At(1, 2) = {97, 0, 0, 0, 0};               // key off
        pattern.At(2, 1) = {0, 0, 0x7A, 0x0E, 0x51};       // volume slide column, E51 as stored
        pattern.At(3, 0) = {static_cast<uint8_t>(60 + p), 1, 0, 0x23, 0x0F};  // Z, the last effect
        pattern.Unpacked = p == 1;
        song.Patterns.push_back(pattern);
    }
    song.Instruments.push_back(XmSquareInstrument(64, 64, 90));
    return song;
}

std::vector<zss_cell> Cells(zss_song song, int pattern, int expectedRows) {
    std::vector<zss_cell> cells(static_cast<size_t>(expectedRows) * 3);
    EXPECT_EQ(zss_pattern(song, pattern, cells.data(), cells.size()), expectedRows) << zss_last_error();
    return cells;
}

void ExpectCell(const zss_cell& got, const XmCell& want, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(got.note, want.Note);
    EXPECT_EQ(got.instrument, want.Instrument);
    EXPECT_EQ(got.volume, want.Volume);
    EXPECT_EQ(got.effect, want.Effect);
    EXPECT_EQ(got.param, want.Parameter);
}
}  // namespace

TEST_F(LibraryApiTest, PatternCellsAreTheFilesBytesRowByRow) {
    const XmSong song = CellsSong();
    OpenSong(song);
    ASSERT_EQ(zss_channels(Song), 3);
    for (int p = 0; p < 2; ++p) {
        XmPattern pattern = song.Patterns[static_cast<size_t>(p)];
        const std::vector<zss_cell> cells = Cells(Song, p, pattern.Rows);
        for (unsigned row = 0; row < pattern.Rows; ++row)
            for (unsigned c = 0; c < 3; ++c)
                ExpectCell(cells[row * 3 + c], pattern.At(row, c),
                           "pattern " + std::to_string(p) + " row " + std::to_string(row) + " channel " +
                               std::to_string(c));
    }
    // The empty pattern past the last, where an order past the patterns plays.
    for (const zss_cell& cell : Cells(Song, 3, 64)) ExpectCell(cell, XmCell{}, "the empty pattern");
}

TEST_F(LibraryApiTest, PatternCellsStopAtTheCountAndAtTheData) {
    XmSong song = CellsSong();
    // Pattern 2's packed data cut within row 1's last cell, between its note off and the
    // instrument its mask names: the row before and the note off stay.
    std::vector<uint8_t> packed = {0x9F, 49, 1, 0x40, 0x0C, 0x20, 0x80, 0x80, 0x80, 0x80, 0x83, 97};
    song.Patterns[2].RawData = packed;
    OpenSong(song);
    std::vector<zss_cell> cells(4, zss_cell{1, 2, 3, 4, 5});
    // A count of none asks for the rows alone.
    EXPECT_EQ(zss_pattern(Song, 0, nullptr, 0), 4);
    EXPECT_EQ(zss_pattern(Song, 0, cells.data(), 2), 4);
    ExpectCell(cells[0], song.Patterns[0].At(0, 0), "the first cell");
    ExpectCell(cells[1], XmCell{}, "the second cell");
    ExpectCell(cells[2], XmCell(1, 2, 3, 4, 5), "past the count");

    const std::vector<zss_cell> cut = Cells(Song, 2, 6);
    ExpectCell(cut[0], song.Patterns[0].At(0, 0), "row 0 channel 0");
    ExpectCell(cut[5], XmCell{97, 0, 0, 0, 0}, "row 1 channel 2, the data's last byte");
    for (size_t i = 6; i < cut.size(); ++i) ExpectCell(cut[i], XmCell{}, "past the data");
}

TEST_F(LibraryApiTest, PatternViewFollowsThePosition) {
    OpenSong(CellsSong());
    ASSERT_EQ(zss_jump(Song, 1), ZSS_OK);
    std::vector<int16_t> frames(2 * 4096);
    ASSERT_GT(zss_render(Song, frames.data(), 4096), 0);
    int order = -1, pattern = -1, row = -1;
    ASSERT_EQ(zss_position(Song, &order, &pattern, &row), ZSS_OK);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(pattern, 1);
    EXPECT_LT(row, zss_pattern(Song, pattern, nullptr, 0));
}

TEST_F(LibraryApiTest, PatternRefusesWhatItCannotGive) {
    OpenSong(CellsSong());
    zss_cell cell{};
    struct Refusal {
        zss_song Song;
        int Pattern;
        zss_cell* Cells;
        size_t Count;
        int Code;
    };
    const Refusal refusals[] = {
        {0, 0, &cell, 1, ZSS_ERROR_NOT_OPEN},
        {Song + 1, 0, &cell, 1, ZSS_ERROR_NOT_OPEN},
        {Song, -1, &cell, 1, ZSS_ERROR_ARGUMENT},
        {Song, 4, &cell, 1, ZSS_ERROR_ARGUMENT},
        {Song, 0, nullptr, 1, ZSS_ERROR_ARGUMENT},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::to_string(r.Pattern) + " count " + std::to_string(r.Count));
        EXPECT_EQ(zss_pattern(r.Song, r.Pattern, r.Cells, r.Count), r.Code);
        EXPECT_NE(std::string(zss_last_error()).find("zss_pattern"), std::string::npos) << zss_last_error();
    }
}
