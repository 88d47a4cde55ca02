// Unpacks the current pattern into the row buffer, row by row as the player reaches them.
#include <cstring>

#include "core/engine.h"
#include "player/player_internal.h"

// Bounded cursor over the packed data: past the end every byte reads 0 and `Ended` is set, so a
// cell cut short keeps the fields it has and the cells after it stay empty.
struct PackedReader {
    const uint8_t* Data;
    uint32_t Size;
    uint32_t Position;
    bool Ended;
};

static uint8_t NextByte(PackedReader& r) {
    if (r.Position >= r.Size) {
        r.Ended = true;
        return 0;
    }
    return r.Data[r.Position++];
}

static ZSS_Cell DecodeCell(PackedReader& r) {
    ZSS_Cell cell{};
    uint8_t b = NextByte(r);
    if (b & 0x80) {
        if (b & 0x01) cell.Note = NextByte(r);
        if (b & 0x02) cell.Instrument = NextByte(r);
        if (b & 0x04) cell.Volume = NextByte(r);
        if (b & 0x08) cell.Effect = NextByte(r);
        if (b & 0x10) cell.Param = NextByte(r);
    } else {
        cell.Note = b;
        cell.Instrument = NextByte(r);
        cell.Volume = NextByte(r);
        cell.Effect = NextByte(r);
        cell.Param = NextByte(r);
    }
    if (cell.Effect == fx::Extended) {
        cell.Effect = fx::ExtendedIndex(static_cast<uint8_t>(cell.Param >> 4));
        cell.Param &= 0x0F;
    } else if (cell.Effect > fx::LastFileEffect) {
        // Numbers past Z would land on the split E commands' indices.
        cell.Effect = 0;
        cell.Param = 0;
    }
    return cell;
}

// Rows are decoded as the player reaches them: a song that breaks out of a pattern after a few
// rows, or a measurement that only follows the song's course, decodes only the rows it plays.
void ZSS_DecodePattern() {
    ZSS_PlayerRecord& p = ZSS_Player();
    const ZSS_Pattern* pattern = p.State->PatternRecord;
    p.DecodedRows = 0;
    p.DecodePosition = 0;
    p.DecodeEnded = pattern == nullptr || pattern->DataSize == 0;
}

const ZSS_Cell* ZSS_DecodedRow(uint16_t row) {
    ZSS_PlayerRecord& p = ZSS_Player();
    const ZSS_PlayerState* s = p.State;
    ZSS_RowBufferRow* buffer = p.RowBuffer;
    const uint16_t rows = s->PatternRows > ZSS_ROWBUFFER_ROWS ? static_cast<uint16_t>(ZSS_ROWBUFFER_ROWS) : s->PatternRows;
    const ZSS_Pattern* pattern = s->PatternRecord;
    const uint16_t channels = ZSS_PlayedChannels();
    while (p.DecodedRows <= row && p.DecodedRows < rows) {
        ZSS_Cell* cells = buffer[p.DecodedRows];
        if (p.DecodeEnded || p.DecodedRows >= pattern->RowCount) {
            std::memset(cells, 0, sizeof(ZSS_RowBufferRow));
            ++p.DecodedRows;
            continue;
        }
        PackedReader r{pattern->Data, pattern->DataSize, p.DecodePosition, false};
        uint16_t c = 0;
        for (; c < channels && !r.Ended; ++c) cells[c] = DecodeCell(r);
        p.DecodePosition = r.Position;
        if (r.Ended) {
            // The data ends here: the rest of the pattern is empty, in the channels after the
            // cell cut short and in every row after this one.
            std::memset(cells + c, 0, sizeof(ZSS_Cell) * (ZSS_ROWBUFFER_CHANNELS - c));
            std::memset(buffer + p.DecodedRows + 1, 0, sizeof(ZSS_RowBufferRow) * (rows - p.DecodedRows - 1u));
            p.DecodedRows = rows;
            p.DecodeEnded = true;
            break;
        }
        ++p.DecodedRows;
    }
    return buffer[row];
}
