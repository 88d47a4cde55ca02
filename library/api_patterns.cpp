// A pattern's cells as the file holds them, for a program's pattern view: unpacked from the
// module's packed data with a bounded reader, read-only and apart from the playing.
#include <cstring>

#include "core/pattern_commands.h"
#include "library/api_state.h"
#include "player/player.h"
#include "player/player_internal.h"

using namespace zss_api;

namespace {
// Past the end every byte reads 0, so a cell cut short keeps what it has and the rest are empty,
// as the player reads them.
struct CellReader {
    const uint8_t* Data;
    uint32_t Size;
    uint32_t Position;
    uint8_t Next() { return Position < Size ? Data[Position++] : 0; }
};

zss_cell ReadCell(CellReader& r) {
    zss_cell cell{};
    const uint8_t b = r.Next();
    if (b & 0x80) {
        if (b & 0x01) cell.note = r.Next();
        if (b & 0x02) cell.instrument = r.Next();
        if (b & 0x04) cell.volume = r.Next();
        if (b & 0x08) cell.effect = r.Next();
        if (b & 0x10) cell.param = r.Next();
    } else {
        cell.note = b;
        cell.instrument = r.Next();
        cell.volume = r.Next();
        cell.effect = r.Next();
        cell.param = r.Next();
    }
    // An effect number past Z plays as none.
    if (cell.effect > fx::LastFileEffect) cell.effect = cell.param = 0;
    return cell;
}
}  // namespace

int zss_pattern(zss_song id, int pattern, zss_cell* cells, size_t count) {
    try {
        Call call(id, "zss_pattern");
        ApiSong* song = call.Song;
        if (song == nullptr) return ZSS_ERROR_NOT_OPEN;
        const ZSS_Module& m = *song->Module;
        if (pattern < 0 || pattern > m.PatternCount)
            return Fail(ZSS_ERROR_ARGUMENT, "zss_pattern: pattern %d is not among the module's %u (from 0)", pattern,
                        unsigned{m.PatternCount} + 1);
        if (cells == nullptr && count != 0) return Fail(ZSS_ERROR_ARGUMENT, "zss_pattern: no cells for %zu", count);
        // The rows the player plays: a missing pattern as an empty one, none as one, at most the
        // row buffer's.
        const ZSS_Pattern* record = m.Patterns[pattern];
        uint32_t rows = record == nullptr ? ZSS_EMPTY_PATTERN_ROWS : record->RowCount;
        if (rows == 0) rows = 1;
        if (rows > ZSS_ROWBUFFER_ROWS) rows = ZSS_ROWBUFFER_ROWS;
        const size_t total = size_t{rows} * m.ChannelCount;
        const size_t filled = count < total ? count : total;
        if (filled != 0) std::memset(cells, 0, filled * sizeof *cells);
        if (record != nullptr && record->Data != nullptr) {
            CellReader r{record->Data, record->DataSize, 0};
            for (size_t i = 0; i < filled && r.Position < r.Size; ++i) cells[i] = ReadCell(r);
        }
        return static_cast<int>(rows);
    } catch (...) {
        return Escaped("zss_pattern");
    }
}
