// Unpacks the current pattern into the row buffer, once per order change.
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

void ZSS_DecodePattern() {
    ZSS_PlayerState* s = ZSS_Player().State;
    const ZSS_Pattern* pattern = s->PatternRecord;
    uint16_t rows = s->PatternRows > ZSS_ROWBUFFER_ROWS ? static_cast<uint16_t>(ZSS_ROWBUFFER_ROWS) : s->PatternRows;
    ZSS_RowBufferRow* buffer = ZSS_Player().RowBuffer;
    std::memset(buffer, 0, sizeof(ZSS_RowBufferRow) * rows);
    if (pattern == nullptr || pattern->DataSize == 0) return;

    PackedReader r{pattern->Data, pattern->DataSize, 0, false};
    uint16_t channels = ZSS_PlayedChannels();
    uint16_t decodedRows = pattern->RowCount < rows ? pattern->RowCount : rows;
    for (uint16_t row = 0; row < decodedRows && !r.Ended; ++row)
        for (uint16_t c = 0; c < channels && !r.Ended; ++c) buffer[row][c] = DecodeCell(r);
}
