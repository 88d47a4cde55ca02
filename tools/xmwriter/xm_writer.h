// Builds extended module (.XM) file images in memory from a plain description, for fixtures,
// the demo song and damaged-file tests.
//
// Versions before 0x0104 (0x0102 and 0x0103 in the wild) are written in their own layout: the
// instrument and sample headers come before the patterns and all sample data after them, and
// 0x0102 pattern headers are one byte shorter (the row count is a single byte holding rows - 1).
//
// Every field has a sensible default, so a fixture names only what it cares about. The raw
// header fields that a damaged file gets wrong (sizes and counts) can be overridden; XmLayout
// reports where each structure landed so that tests can cut or patch the image at its edges.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pattern_commands.h"

struct XmCell {
    uint8_t Note = note::None;
    uint8_t Instrument = 0;
    uint8_t Volume = vol::Empty;  // volume column byte
    uint8_t Effect = 0;           // effect number as the file stores it
    uint8_t Parameter = 0;

    constexpr XmCell() = default;
    constexpr XmCell(uint8_t note, uint8_t instrument = 0, uint8_t volume = vol::Empty, uint8_t effect = 0,
                     uint8_t parameter = 0)
        : Note(note), Instrument(instrument), Volume(volume), Effect(effect), Parameter(parameter) {}
    // By the player's effect index: E0..EF are stored as command E with x in the parameter's high
    // nibble, `parameter` (0..15) in its low one.
    constexpr XmCell(uint8_t note, uint8_t instrument, uint8_t volume, fx::Effect effect, uint8_t parameter)
        : Note(note), Instrument(instrument), Volume(volume), Effect(effect), Parameter(parameter) {
        if (effect >= fx::AmigaFilter && effect < fx::Count) {
            Effect = fx::Extended;
            Parameter = static_cast<uint8_t>((effect - fx::AmigaFilter) << 4 | parameter);
        }
    }
};

struct XmPattern {
    uint16_t Rows = 64;
    uint16_t Channels = 0;      // width of Cells; missing cells of the module's channels are empty
    std::vector<XmCell> Cells;  // row after row, channel 0 first
    bool Unpacked = false;      // write every cell as five plain bytes instead of mask-packed
    // Damage and special forms
    std::optional<uint32_t> HeaderLength;     // default 9 (8 in version 0x0102); padded or cut to it
    std::optional<uint16_t> PackedSizeField;  // default: the real size of the data written
    std::optional<std::vector<uint8_t>> RawData;  // written instead of the cells
    bool StoreEmptyAsSizeZero = false;            // write no data and packed size 0

    XmCell& At(unsigned row, unsigned channel) { return Cells[row * Channels + channel]; }
};

// A pattern of the given size with all cells empty.
XmPattern XmEmptyPattern(uint16_t rows, uint16_t channels);

struct XmEnvelopePoint {
    uint16_t Tick = 0;
    uint16_t Value = 0;
};

struct XmEnvelope {
    std::vector<XmEnvelopePoint> Points;  // up to 12 are written
    uint8_t SustainPoint = 0;
    uint8_t LoopStartPoint = 0;
    uint8_t LoopEndPoint = 0;
    uint8_t Flags = 0;  // bit 0 on, bit 1 sustain, bit 2 loop
    std::optional<uint8_t> PointCountField;  // default: number of points (at most 12)
};

enum class XmLoop : uint8_t { None = 0, Forward = 1, PingPong = 2 };

struct XmSample {
    std::string Name;  // up to 22 bytes
    bool Sixteen = false;
    std::vector<int32_t> Values;  // plain sample points (int8 or int16 range); delta-coded on writing
    XmLoop Loop = XmLoop::None;
    uint32_t LoopStart = 0;   // in bytes, as stored in the file
    uint32_t LoopLength = 0;  // in bytes
    uint8_t Volume = 64;
    int8_t Finetune = 0;
    uint8_t Panning = 128;
    int8_t RelativeNote = 0;
    // 4-bit ADPCM as ModPlug writes it (8-bit samples): reserved byte 0xAD, a table of 16 signed
    // steps, then two points a byte, low nibble first, each adding its step. The table defaults to
    // the distinct steps between the values in order of first use (exact for up to 16 of them);
    // each point takes the step that comes nearest.
    bool Adpcm = false;
    std::vector<int8_t> AdpcmTable;
    // Damage and special forms
    std::optional<uint32_t> LengthField;  // default: the bytes of data written (points for ADPCM)
    std::optional<uint8_t> ReservedField;  // byte 17; default 0xAD for ADPCM, else 0
    std::optional<uint8_t> TypeField;     // default: loop type | 0x10 for 16-bit
    std::optional<std::vector<uint8_t>> RawData;  // stored bytes written as given (no delta coding)
};

struct XmInstrument {
    std::string Name;  // up to 22 bytes
    uint8_t KeyMap[96] = {};
    XmEnvelope VolumeEnvelope;
    XmEnvelope PanningEnvelope;
    uint8_t VibratoType = 0;
    uint8_t VibratoSweep = 0;
    uint8_t VibratoDepth = 0;
    uint8_t VibratoRate = 0;
    uint16_t Fadeout = 0;
    std::vector<XmSample> Samples;
    // Damage and special forms
    std::optional<uint32_t> HeaderSize;        // default 263; the header is padded or cut to it
    std::optional<uint16_t> SampleCountField;  // default: number of samples
    std::optional<uint32_t> SampleHeaderSize;  // default 40 (only the field; headers stay 40 bytes)
};

struct XmSong {
    std::string Name;  // up to 20 bytes
    std::string Tracker = "ZSS XM writer";
    uint16_t Version = 0x0104;
    uint16_t Channels = 4;
    uint16_t Flags = 1;  // linear frequency table
    uint16_t Tempo = 6;  // whole word: loaders use the low byte
    uint16_t Bpm = 125;
    uint16_t RestartPosition = 0;
    std::vector<uint8_t> Orders;  // padded with zeros to 256
    std::vector<XmPattern> Patterns;
    std::vector<XmInstrument> Instruments;
    // Damage and special forms
    std::string IdText = "Extended Module: ";  // written as given (17 bytes expected)
    std::optional<uint32_t> HeaderSize;        // field at offset 60; default 276
    std::optional<uint16_t> SongLengthField;   // default: number of orders
    std::optional<uint16_t> PatternCountField;
    std::optional<uint16_t> InstrumentCountField;
};

// Where each structure starts in the image (offsets in bytes).
struct XmLayout {
    std::size_t Patterns = 0;  // first pattern header (60 + header size)
    std::vector<std::size_t> PatternHeaders;
    std::vector<std::size_t> InstrumentHeaders;
    std::vector<std::vector<std::size_t>> SampleHeaders;  // per instrument
    std::vector<std::vector<std::size_t>> SampleData;     // per instrument (the table, for ADPCM)
    std::size_t End = 0;
};

// Fixed offsets in the file header, for tests that patch bytes.
constexpr std::size_t XM_OFS_NAME = 17;
constexpr std::size_t XM_OFS_VERSION = 58;
constexpr std::size_t XM_OFS_HEADER_SIZE = 60;
constexpr std::size_t XM_OFS_SONG_LENGTH = 64;
constexpr std::size_t XM_OFS_RESTART = 66;
constexpr std::size_t XM_OFS_CHANNELS = 68;
constexpr std::size_t XM_OFS_PATTERNS = 70;
constexpr std::size_t XM_OFS_INSTRUMENTS = 72;
constexpr std::size_t XM_OFS_FLAGS = 74;
constexpr std::size_t XM_OFS_TEMPO = 76;
constexpr std::size_t XM_OFS_BPM = 78;
constexpr std::size_t XM_OFS_ORDERS = 80;
// Offsets within an instrument header and a sample header.
constexpr std::size_t XM_INS_SAMPLE_COUNT = 27;
constexpr std::size_t XM_INS_SAMPLE_HEADER_SIZE = 29;
constexpr std::size_t XM_INS_VOLUME_POINT_COUNT = 225;
constexpr std::size_t XM_INS_PANNING_POINT_COUNT = 226;
constexpr std::size_t XM_SMP_LENGTH = 0;
constexpr std::size_t XM_SMP_LOOP_START = 4;
constexpr std::size_t XM_SMP_LOOP_LENGTH = 8;
constexpr std::size_t XM_SMP_TYPE = 14;
constexpr std::size_t XM_SMP_RESERVED = 17;
constexpr uint8_t XM_SMP_ADPCM = 0xAD;

// True for the versions whose instruments come before the patterns.
inline bool XmInstrumentsFirst(uint16_t version) { return version < 0x0104; }

// A sample that sounds for as long as its note is held: a square wave of `period` points
// (`amplitude` for the first half, -`amplitude` for the second) over `points` 8-bit points,
// looped forward as a whole.
XmSample XmSquareLoop(uint32_t points, uint32_t period, int32_t amplitude);
// An instrument of that one sample on every key.
XmInstrument XmSquareInstrument(uint32_t points, uint32_t period, int32_t amplitude);

// The file image of the song.
std::vector<uint8_t> XmWrite(const XmSong& song, XmLayout* layout = nullptr);

// Mask-packs rows x channels cells (row after row), as stored in a pattern.
std::vector<uint8_t> XmPackCells(const std::vector<XmCell>& cells, unsigned rows, unsigned channels);

// Patch helper for damaged-file tests (little-endian, growing the image if needed).
void XmPut16(std::vector<uint8_t>& image, std::size_t offset, uint16_t value);
