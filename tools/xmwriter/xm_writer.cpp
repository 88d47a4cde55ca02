// Extended module writer: header, patterns, instruments with their samples, in file order.
#include "tools/xmwriter/xm_writer.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The size counts its own field: four bytes for it and eight 16-bit fields make the 20.
constexpr uint32_t kDefaultHeaderSize = 276;  // from offset 60: 20 bytes of fields and 256 orders
// Size field 4, packing type 1, rows 2, packed size 2; the short form saves one byte on the rows.
constexpr uint32_t kPatternHeaderLength = 9;
constexpr uint32_t kShortPatternHeaderLength = 8;
// The fields written take 241 bytes with the format's 96-key map; FitFrom fills the remaining 22
// with zeros.
constexpr uint32_t kInstrumentHeaderSize = 263;
// Three 32-bit fields, six single bytes and a 22-byte name.
constexpr uint32_t kSampleHeaderSize = 40;

// Growing little-endian image. Bytes.size() is the offset of the next byte, which is how positions
// for XmLayout and FitFrom are taken.
struct Out {
    std::vector<uint8_t> Bytes;

    void U8(uint8_t v) { Bytes.push_back(v); }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // Fixed-width field: longer text is cut, shorter text is padded with zeros, and text that
    // fills the width has no terminator.
    void Text(const std::string& text, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) U8(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
    void Append(const std::vector<uint8_t>& more) { Bytes.insert(Bytes.end(), more.begin(), more.end()); }
    // A structure whose size field disagrees with its fixed layout: pad with zeros or cut it.
    void FitFrom(std::size_t start, std::size_t size) { Bytes.resize(start + size, 0); }
};

}  // namespace

static bool IsEmpty(const XmCell& c) {
    return c.Note == 0 && c.Instrument == 0 && c.Volume == 0 && c.Effect == 0 && c.Parameter == 0;
}

// The mask byte has its top bit set and one bit for each field that follows. A cell with note 46
// and instrument 4 becomes 0x83, 46, 4.
static void PackCell(Out& out, const XmCell& c) {
    uint8_t mask = 0x80;
    if (c.Note) mask |= 0x01;
    if (c.Instrument) mask |= 0x02;
    if (c.Volume) mask |= 0x04;
    if (c.Effect) mask |= 0x08;
    if (c.Parameter) mask |= 0x10;
    // A full cell is shorter unpacked (five bytes instead of six); a note below 0x80 marks that form.
    if (mask == 0x9F && c.Note < 0x80) {
        out.U8(c.Note);
        out.U8(c.Instrument);
        out.U8(c.Volume);
        out.U8(c.Effect);
        out.U8(c.Parameter);
        return;
    }
    out.U8(mask);
    if (mask & 0x01) out.U8(c.Note);
    if (mask & 0x02) out.U8(c.Instrument);
    if (mask & 0x04) out.U8(c.Volume);
    if (mask & 0x08) out.U8(c.Effect);
    if (mask & 0x10) out.U8(c.Parameter);
}

// The pattern's cells widened or narrowed to the song's channel count.
static std::vector<XmCell> SongCells(const XmPattern& p, unsigned channels) {
    // Cells start out empty, so channels that the pattern lacks stay empty.
    std::vector<XmCell> cells(static_cast<std::size_t>(p.Rows) * channels);
    for (unsigned r = 0; r < p.Rows; ++r)
        for (unsigned ch = 0; ch < channels && ch < p.Channels; ++ch) {
            // The source index uses the pattern's own width and the target index the song's;
            // mixing them would shear the rows.
            std::size_t from = static_cast<std::size_t>(r) * p.Channels + ch;
            // The cell list may be shorter than rows times channels; the rest stays empty.
            if (from < p.Cells.size()) cells[static_cast<std::size_t>(r) * channels + ch] = p.Cells[from];
        }
    return cells;
}

// Version 0x0102 stores rows - 1 in one byte.
static void WritePattern(Out& out, const XmPattern& p, unsigned channels, bool shortHeader) {
    // The cells are encoded before the header because the header holds their size. RawData wins
    // over the other settings, and StoreEmptyAsSizeZero leaves the data empty whatever the cells
    // contain.
    std::vector<uint8_t> data;
    if (p.RawData) {
        data = *p.RawData;
    } else if (!p.StoreEmptyAsSizeZero) {
        std::vector<XmCell> cells = SongCells(p, channels);
        if (p.Unpacked) {
            for (const XmCell& c : cells) data.insert(data.end(), {c.Note, c.Instrument, c.Volume, c.Effect, c.Parameter});
        } else {
            data = XmPackCells(cells, p.Rows, channels);
        }
    }
    std::size_t start = out.Bytes.size();
    uint32_t headerLength = p.HeaderLength.value_or(shortHeader ? kShortPatternHeaderLength : kPatternHeaderLength);
    out.U32(headerLength);
    out.U8(0);  // packing type
    if (shortHeader) {
        // 64 rows are stored as 63, so 1 to 256 rows fit in the byte.
        out.U8(static_cast<uint8_t>(p.Rows - 1));
    } else {
        out.U16(p.Rows);
    }
    out.U16(p.PackedSizeField.value_or(static_cast<uint16_t>(data.size())));
    // This has to come before the data is appended, since it resizes everything after start and
    // would cut or pad the cells too.
    out.FitFrom(start, headerLength);
    out.Append(data);
}

static void WriteEnvelopePoints(Out& out, const XmEnvelope& e) {
    // The format reserves 12 points per envelope, 48 bytes, however many are used; further points
    // are dropped.
    for (std::size_t i = 0; i < 12; ++i) {
        XmEnvelopePoint pt = i < e.Points.size() ? e.Points[i] : XmEnvelopePoint{};
        out.U16(pt.Tick);
        out.U16(pt.Value);
    }
}

static uint8_t PointCount(const XmEnvelope& e) {
    // The cap matches the 12 points that WriteEnvelopePoints stores.
    return e.PointCountField.value_or(static_cast<uint8_t>(std::min<std::size_t>(e.Points.size(), 12)));
}

// The steps between the values (8-bit, wrapping), in order of first use; at most 16.
static std::vector<int8_t> AdpcmSteps(const std::vector<int32_t>& values) {
    std::vector<int8_t> steps;
    int32_t previous = 0;
    for (int32_t v : values) {
        // Wrapping keeps large jumps exact: from 100 to -100 is -200, stored as 56, and 100 + 56
        // wraps to -100 again.
        int8_t step = static_cast<int8_t>(v - previous);
        // Once 16 steps are found, later new ones are left out and AdpcmBytes uses the nearest
        // available step for them.
        if (steps.size() < 16 && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
        previous = v;
    }
    return steps;
}

// Writes a table of 16 steps, then one 4-bit table index per value, two to a byte. Five values
// take 16 + 3 = 19 bytes.
static std::vector<uint8_t> AdpcmBytes(const XmSample& s) {
    if (s.Values.empty()) return {};  // an empty sample stores no table either
    std::vector<int8_t> table = s.AdpcmTable.empty() ? AdpcmSteps(s.Values) : s.AdpcmTable;
    // A short table is filled with zero steps and a long one is cut, so index k below 16 is valid.
    table.resize(16, 0);
    Out out;
    for (int8_t step : table) out.U8(static_cast<uint8_t>(step));
    int8_t value = 0;
    for (std::size_t i = 0; i < s.Values.size(); ++i) {
        int8_t wanted = static_cast<int8_t>(s.Values[i]);
        auto distance = [&](uint8_t k) {
            // The distance is measured with 8-bit wrapping, as in decoding, so 127 and -128 are
            // one apart.
            return std::abs(static_cast<int8_t>(wanted - static_cast<int8_t>(value + table[k])));
        };
        uint8_t best = 0;
        // The strict comparison keeps the lowest index when two steps are equally near.
        for (uint8_t n = 1; n < 16; ++n)
            if (distance(n) < distance(best)) best = n;
        // Follows the value a decoder will have reached, not the wanted one, so the next choice
        // can correct this step's error.
        value = static_cast<int8_t>(value + table[best]);
        if (i % 2 == 0) {
            out.U8(best);
        } else {
            // The earlier value is in the low half of the byte: indexes 3 and 5 give 0x53.
            out.Bytes.back() = static_cast<uint8_t>(out.Bytes.back() | best << 4);
        }
    }
    return out.Bytes;
}

// RawData takes priority over ADPCM, and ADPCM over plain deltas. The deltas wrap to the sample
// width: 10, 30, 5 is stored as 0x0A, 0x14, 0xE7.
static std::vector<uint8_t> SampleBytes(const XmSample& s) {
    if (s.RawData) return *s.RawData;
    if (s.Adpcm) return AdpcmBytes(s);
    Out out;
    int32_t previous = 0;
    for (int32_t v : s.Values) {
        if (s.Sixteen) {
            out.U16(static_cast<uint16_t>(v - previous));
        } else {
            out.U8(static_cast<uint8_t>(v - previous));
        }
        previous = v;
    }
    return out.Bytes;
}

// The instrument header and its sample headers; returns the stored bytes of each sample's data.
static std::vector<std::vector<uint8_t>> WriteInstrumentHeaders(Out& out, const XmInstrument& ins, std::size_t index,
                                                                XmLayout* layout) {
    if (layout) layout->InstrumentHeaders.push_back(out.Bytes.size());
    std::size_t start = out.Bytes.size();
    uint32_t headerSize = ins.HeaderSize.value_or(kInstrumentHeaderSize);
    out.U32(headerSize);
    out.Text(ins.Name, 22);
    out.U8(0);  // instrument type
    out.U16(ins.SampleCountField.value_or(static_cast<uint16_t>(ins.Samples.size())));
    out.U32(ins.SampleHeaderSize.value_or(kSampleHeaderSize));
    for (uint8_t key : ins.KeyMap) out.U8(key);
    WriteEnvelopePoints(out, ins.VolumeEnvelope);
    WriteEnvelopePoints(out, ins.PanningEnvelope);
    // The order from here on is fixed by the format: both point counts, the volume indexes, the
    // panning indexes, then both flags.
    out.U8(PointCount(ins.VolumeEnvelope));
    out.U8(PointCount(ins.PanningEnvelope));
    out.U8(ins.VolumeEnvelope.SustainPoint);
    out.U8(ins.VolumeEnvelope.LoopStartPoint);
    out.U8(ins.VolumeEnvelope.LoopEndPoint);
    out.U8(ins.PanningEnvelope.SustainPoint);
    out.U8(ins.PanningEnvelope.LoopStartPoint);
    out.U8(ins.PanningEnvelope.LoopEndPoint);
    out.U8(ins.VolumeEnvelope.Flags);
    out.U8(ins.PanningEnvelope.Flags);
    out.U8(ins.VibratoType);
    out.U8(ins.VibratoSweep);
    out.U8(ins.VibratoDepth);
    out.U8(ins.VibratoRate);
    out.U16(ins.Fadeout);
    // Must run before the sample headers are written, as they start right after headerSize bytes.
    out.FitFrom(start, headerSize);

    std::vector<std::vector<uint8_t>> data;
    // All samples are encoded first because their headers give the data lengths. The bytes are
    // returned so that the caller can place them.
    for (const XmSample& s : ins.Samples) data.push_back(SampleBytes(s));
    for (std::size_t i = 0; i < ins.Samples.size(); ++i) {
        const XmSample& s = ins.Samples[i];
        // Needs the per-instrument lists that XmWrite has already sized.
        if (layout) layout->SampleHeaders[index].push_back(out.Bytes.size());
        uint8_t type = static_cast<uint8_t>(static_cast<uint8_t>(s.Loop) | (s.Sixteen ? 0x10 : 0));
        // ADPCM length counts decoded points, not stored bytes: 100 points take 16 + 50 = 66 bytes
        // but are listed as 100. Otherwise the length is in bytes, so a 16-bit point counts as
        // two.
        uint32_t length = static_cast<uint32_t>(s.Adpcm && !s.RawData ? s.Values.size() : data[i].size());
        out.U32(s.LengthField.value_or(length));
        out.U32(s.LoopStart);
        out.U32(s.LoopLength);
        out.U8(s.Volume);
        out.U8(static_cast<uint8_t>(s.Finetune));
        out.U8(s.TypeField.value_or(type));
        out.U8(s.Panning);
        out.U8(static_cast<uint8_t>(s.RelativeNote));
        // The type byte has no mark for ADPCM; it is signalled here.
        out.U8(s.ReservedField.value_or(s.Adpcm ? XM_SMP_ADPCM : 0));
        out.Text(s.Name, 22);
    }
    return data;
}

// Data of one instrument's samples follows in header order without gaps, so a reader finds each
// sample by adding up the stored sizes.
static void WriteSampleData(Out& out, const std::vector<std::vector<uint8_t>>& data, std::size_t index,
                            XmLayout* layout) {
    for (const std::vector<uint8_t>& d : data) {
        if (layout) layout->SampleData[index].push_back(out.Bytes.size());
        out.Append(d);
    }
}

// The first period / 2 points of a cycle are high: period 8 gives four high and four low, period 5
// two and three. The period must not be zero, and the loop joins evenly when points is a multiple
// of it.
XmSample XmSquareLoop(uint32_t points, uint32_t period, int32_t amplitude) {
    XmSample sample;
    for (uint32_t i = 0; i < points; ++i) sample.Values.push_back(i % period < period / 2 ? amplitude : -amplitude);
    sample.Loop = XmLoop::Forward;
    // Loop lengths are in bytes, which equals points for 8-bit data; a caller that sets Sixteen
    // has to double this.
    sample.LoopLength = points;
    return sample;
}

XmInstrument XmSquareInstrument(uint32_t points, uint32_t period, int32_t amplitude) {
    XmInstrument instrument;
    instrument.Samples.push_back(XmSquareLoop(points, period, amplitude));
    return instrument;
}

XmPattern XmEmptyPattern(uint16_t rows, uint16_t channels) {
    XmPattern p;
    p.Rows = rows;
    p.Channels = channels;
    p.Cells.resize(static_cast<std::size_t>(rows) * channels);
    return p;
}

// Cells beyond the end of the list count as empty. An empty cell still takes one byte, so a blank
// pattern of 64 rows and 8 channels packs to 512 bytes.
std::vector<uint8_t> XmPackCells(const std::vector<XmCell>& cells, unsigned rows, unsigned channels) {
    Out out;
    std::size_t count = static_cast<std::size_t>(rows) * channels;
    for (std::size_t i = 0; i < count; ++i) {
        XmCell c = i < cells.size() ? cells[i] : XmCell{};
        if (IsEmpty(c)) {
            out.U8(0x80);
        } else {
            PackCell(out, c);
        }
    }
    return out.Bytes;
}

std::vector<uint8_t> XmWrite(const XmSong& song, XmLayout* layout) {
    Out out;
    for (char c : song.IdText) out.U8(static_cast<uint8_t>(c));
    // Brings the identifier to exactly 17 bytes, so the fields after it keep their offsets and the
    // header size lands at 60.
    out.FitFrom(0, 17);
    out.Text(song.Name, 20);
    out.U8(0x1A);
    out.Text(song.Tracker, 20);
    out.U16(song.Version);
    uint32_t headerSize = song.HeaderSize.value_or(kDefaultHeaderSize);
    out.U32(headerSize);
    out.U16(song.SongLengthField.value_or(static_cast<uint16_t>(song.Orders.size())));
    out.U16(song.RestartPosition);
    out.U16(song.Channels);
    out.U16(song.PatternCountField.value_or(static_cast<uint16_t>(song.Patterns.size())));
    out.U16(song.InstrumentCountField.value_or(static_cast<uint16_t>(song.Instruments.size())));
    out.U16(song.Flags);
    out.U16(song.Tempo);
    out.U16(song.Bpm);
    // The order table has 256 slots whatever the song length; unused ones are zero.
    for (std::size_t i = 0; i < 256; ++i) out.U8(i < song.Orders.size() ? song.Orders[i] : 0);
    // The header size is counted from its own field, so by default the patterns start at 60 + 276
    // = 336. Another size cuts or pads the fields just written.
    out.FitFrom(0, XM_OFS_HEADER_SIZE + static_cast<std::size_t>(headerSize));

    // Earlier contents of the layout are discarded. The lists are sized here because the
    // instrument functions index them directly.
    if (layout) {
        *layout = XmLayout{};
        layout->Patterns = out.Bytes.size();
        layout->SampleHeaders.resize(song.Instruments.size());
        layout->SampleData.resize(song.Instruments.size());
    }
    auto patterns = [&] {
        for (const XmPattern& p : song.Patterns) {
            if (layout) layout->PatternHeaders.push_back(out.Bytes.size());
            WritePattern(out, p, song.Channels, song.Version == 0x0102);
        }
    };
    // In this arrangement the headers of all instruments come first, then the patterns, then all
    // sample data, so the encoded samples are kept until the patterns are out.
    if (XmInstrumentsFirst(song.Version)) {
        std::vector<std::vector<std::vector<uint8_t>>> data;
        for (std::size_t i = 0; i < song.Instruments.size(); ++i)
            data.push_back(WriteInstrumentHeaders(out, song.Instruments[i], i, layout));
        patterns();
        for (std::size_t i = 0; i < song.Instruments.size(); ++i) WriteSampleData(out, data[i], i, layout);
    } else {
        patterns();
        // The headers are written while the argument is evaluated, before WriteSampleData runs, so
        // an instrument's data directly follows its own headers.
        for (std::size_t i = 0; i < song.Instruments.size(); ++i)
            WriteSampleData(out, WriteInstrumentHeaders(out, song.Instruments[i], i, layout), i, layout);
    }
    if (layout) layout->End = out.Bytes.size();
    return out.Bytes;
}

// Overwrites two bytes in little-endian order. An image too short for them is extended with zeros
// up to offset + 2; other bytes keep their values.
void XmPut16(std::vector<uint8_t>& image, std::size_t offset, uint16_t value) {
    if (image.size() < offset + 2) image.resize(offset + 2, 0);
    image[offset] = static_cast<uint8_t>(value);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}
