// The FastTracker 2 extended module (.XM) loader.
//
// Format versions 0x0104 and later store the patterns first, then each instrument with its
// sample headers and sample data. Earlier versions (0x0102 and 0x0103 in the wild) store every
// instrument with its sample headers first, then the patterns, then the sample data of all
// instruments in order; 0x0102 pattern headers hold the row count in one byte, less one.
// ModPlug's 4-bit ADPCM samples (reserved byte 0xAD) are decoded to plain 8-bit samples.
//
// Damaged files are refused, with the reason in ZSS_Loaders().Failure, when what cannot be played at
// all is cut short (the module's header and order table, or every pattern) or a count exceeds
// the tables. A file that ends early otherwise (a download cut short) loads what it holds: the
// structure it ends in is kept as far as it goes (a pattern's cells, an instrument's whole
// sample headers, a sample's data), every pattern and instrument after it is empty, and
// ZSS_Loaders().Shortfall says where it ended. Loops and envelopes are normalised here so that the
// player and the devices can trust them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/platform.h"
#include "module/byte_reader.h"
#include "module/loader.h"

static constexpr char kXmIdText[] = "Extended Module: ";
static constexpr std::size_t kXmIdLength = 17;
static constexpr std::size_t kXmHeaderEnd = 80 + 256;  // fixed fields and the order table
static constexpr std::size_t kPatternHeaderFields = 9;
static constexpr std::size_t kShortPatternHeaderFields = 8;
static constexpr std::size_t kInstrumentFields = 241;  // up to and including the fade-out
static constexpr std::size_t kSampleHeaderSize = 40;
static constexpr uint8_t kAdpcmMark = 0xAD;  // the sample header's reserved byte
static constexpr std::size_t kAdpcmTableSize = 16;
// A file with more patterns leaves no room for the extra empty one.
static constexpr uint16_t kMaxFilePatterns = ZSS_MAX_PATTERNS - 2;
static constexpr uint16_t kMaxRows = 256;
// Beyond what any tracker writes; keeps each empty pattern within 256 x 128 bytes.
static constexpr uint16_t kMaxChannels = 128;

static ByteReader XmImage() {
    return ByteReader(ZSS_Loaders().Xm.Source, ZSS_Loaders().Xm.SourceSize);
}

static void XmNothing() {}

static std::string XmInstrumentName(uint16_t index) { return "instrument " + std::to_string(index + 1u); }

// A sample by its instrument's and its own place, for notes.
struct XmSampleAt {
    uint16_t Instrument;
    uint16_t Sample;
};
static std::string XmSampleName(const XmSampleAt& at) {
    return XmInstrumentName(at.Instrument) + ", sample " + std::to_string(at.Sample + 1u);
}

// Refuses the file for a count beyond the tables: "<where>N <what>, more than <most>".
static bool XmRefuseCount(const std::string& where, unsigned count, const char* what, unsigned most) {
    return ZSS_RefuseLoad(where + std::to_string(count) + " " + what + ", more than " + std::to_string(most));
}

static bool XmIdentify() {
    ByteReader r = XmImage();
    return r.Has(kXmIdLength) && std::memcmp(r.Data, kXmIdText, kXmIdLength) == 0;
}

static bool XmLoadHeader() {
    ByteReader r = XmImage();
    if (!r.Has(kXmHeaderEnd)) return ZSS_RefuseLoad("the file header is cut short");
    ZSS_Module* m = ZSS_Loaders().Xm.Module;

    char name[20];
    r.Seek(17);
    r.Read(name, sizeof name);
    m->Name.Assign(name, sizeof name);
    m->Format = 3;

    char tracker[20];
    r.Seek(38);
    r.Read(tracker, sizeof tracker);
    m->Tracker.Assign(tracker, sizeof tracker);

    r.Seek(58);
    uint16_t version = r.U16();
    m->Version = version;
    ZSS_Loaders().XmInstrumentsFirst = version < 0x0104;
    ZSS_Loaders().XmShortPatternHeaders = version == 0x0102;

    r.Seek(64);
    uint16_t songLength = r.U16();
    uint16_t restart = r.U16();
    uint16_t channels = r.U16();
    uint16_t patterns = r.U16();
    uint16_t instruments = r.U16();
    uint16_t flags = r.U16();
    uint16_t tempo = r.U16();
    uint16_t bpm = r.U16();
    r.Read(m->Orders, sizeof m->Orders);
    if (patterns > kMaxFilePatterns) return XmRefuseCount("", patterns, "patterns", kMaxFilePatterns);
    if (instruments > ZSS_MAX_INSTRUMENTS) return XmRefuseCount("", instruments, "instruments", ZSS_MAX_INSTRUMENTS);
    if (songLength > ZSS_MAX_ORDERS) return XmRefuseCount("", songLength, "orders in the song", ZSS_MAX_ORDERS);
    if (channels > kMaxChannels) return XmRefuseCount("", channels, "channels", kMaxChannels);
    if (channels == 0) return ZSS_RefuseLoad("no channels");

    m->Flags = flags;
    m->ChannelCount = channels;
    m->PatternCount = patterns == 0 ? 1 : patterns;
    m->InstrumentCount = instruments;
    m->DefaultTempo = static_cast<uint8_t>(tempo);
    m->DefaultBpm = static_cast<uint8_t>(bpm);
    m->SongLength = songLength;
    m->RestartPosition = restart;
    return !r.Failed;
}

ZSS_HeaderJudgement ZSS_XmJudgeHeader(const uint8_t* image, std::size_t size, uint16_t& channels) {
    channels = 0;
    ByteReader r(image, size);
    if (!r.Has(kXmIdLength) || std::memcmp(image, kXmIdText, kXmIdLength) != 0) return ZSS_HeaderJudgement::NotModule;
    if (!r.Has(kXmHeaderEnd)) return ZSS_HeaderJudgement::Damaged;
    // The counts XmLoadHeader refuses, read where it reads them.
    r.Seek(64);
    const uint16_t songLength = r.U16();
    r.U16();
    channels = r.U16();
    const uint16_t patterns = r.U16();
    const uint16_t instruments = r.U16();
    if (patterns > kMaxFilePatterns || instruments > ZSS_MAX_INSTRUMENTS || songLength > ZSS_MAX_ORDERS ||
        channels > kMaxChannels || channels == 0 || r.Failed)
        return ZSS_HeaderJudgement::Damaged;
    return ZSS_HeaderJudgement::Module;
}

// rows x channels empty cells, one 0x80 mask byte each.
static bool XmFillEmpty(ZSS_Pattern* pattern, uint16_t rows, uint16_t channels) {
    pattern->RowCount = rows;
    pattern->DataSize = static_cast<uint32_t>(rows) * channels;
    if (pattern->DataSize == 0) return true;
    pattern->Data = static_cast<uint8_t*>(std::malloc(pattern->DataSize));
    if (!pattern->Data) return ZSS_RefuseLoadForMemory();
    std::memset(pattern->Data, 0x80, pattern->DataSize);
    return true;
}

static std::size_t XmFirstStructure() {
    ByteReader r = XmImage();
    r.Seek(60);
    return 60 + static_cast<std::size_t>(r.U32());
}

static void XmReadPoints(ByteReader& r, ZSS_Envelope& e) {
    for (ZSS_EnvelopePoint& point : e.Points) {
        point.Tick = r.U16();
        point.Value = r.U16();
    }
}

// Keeps the envelope walk inside its points and away from a zero-length segment.
static void XmNormaliseEnvelope(ZSS_Envelope& e) {
    if (e.PointCount > ZSS_MAX_ENVELOPE_POINTS) e.PointCount = ZSS_MAX_ENVELOPE_POINTS;
    if (e.PointCount == 0) e.Flags &= static_cast<uint8_t>(~ZSS_ENV_ON);
    if (e.LoopStartPoint >= e.PointCount || e.LoopEndPoint >= e.PointCount)
        e.Flags &= static_cast<uint8_t>(~ZSS_ENV_LOOP);
    for (uint8_t i = 1; i < e.PointCount; ++i)
        if (e.Points[i].Tick == e.Points[i - 1].Tick) e.Points[i].Tick = static_cast<uint16_t>(e.Points[i].Tick + 1);
}

static void XmFillInstrument(ByteReader& h, ZSS_Instrument* ins) {
    h.Seek(4);
    h.Read(ins->Name, 22);
    std::memset(ins->Name + 22, 0, sizeof ins->Name - 22);
    h.Seek(27);
    ins->SampleCount = h.U16();
    h.Seek(33);
    h.Read(ins->KeyMap, sizeof ins->KeyMap);
    XmReadPoints(h, ins->VolumeEnvelope);
    XmReadPoints(h, ins->PanningEnvelope);
    ins->VolumeEnvelope.PointCount = h.U8();
    ins->PanningEnvelope.PointCount = h.U8();
    ins->VolumeEnvelope.SustainPoint = h.U8();
    ins->VolumeEnvelope.LoopStartPoint = h.U8();
    ins->VolumeEnvelope.LoopEndPoint = h.U8();
    ins->PanningEnvelope.SustainPoint = h.U8();
    ins->PanningEnvelope.LoopStartPoint = h.U8();
    ins->PanningEnvelope.LoopEndPoint = h.U8();
    ins->VolumeEnvelope.Flags = h.U8();
    ins->PanningEnvelope.Flags = h.U8();
    ins->AutoVibratoType = h.U8();
    ins->AutoVibratoSweep = h.U8();
    ins->AutoVibratoDepth = h.U8();
    ins->AutoVibratoRate = h.U8();
    ins->Fadeout = h.U16();
    XmNormaliseEnvelope(ins->VolumeEnvelope);
    XmNormaliseEnvelope(ins->PanningEnvelope);
}

enum class XmRead : uint8_t { Whole, Cut, Refused };

// Fills the instrument from its header at h; `samples` gets where its sample headers start and
// `whole` how many of them the file holds entire. Cut when the header or a sample header is cut
// short (noted in ZSS_Loaders().Shortfall): a cut header leaves the instrument empty.
static XmRead XmReadInstrumentHeader(ByteReader& r, std::size_t h, uint16_t index, ZSS_Instrument* ins,
                                     std::size_t* samples, uint16_t* whole) {
    *whole = 0;
    r.Seek(h);
    if (!r.Has(4)) {
        ZSS_NoteShortfall(XmInstrumentName(index) + ": header cut short");
        return XmRead::Cut;
    }
    std::size_t headerSize = r.U32();
    // Fields beyond the size the instrument states read as zero, not from the structure
    // that follows (instruments without samples are often stored with 29 bytes).
    r.Seek(h);
    ByteReader header = r.Sub(headerSize);
    if (header.Size < (headerSize < kInstrumentFields ? headerSize : kInstrumentFields)) {
        ZSS_NoteShortfall(XmInstrumentName(index) + ": header cut short");
        return XmRead::Cut;
    }
    XmFillInstrument(header, ins);
    if (ins->SampleCount > ZSS_MAX_INSTRUMENT_SAMPLES) {
        XmRefuseCount(XmInstrumentName(index) + ": ", ins->SampleCount, "samples", ZSS_MAX_INSTRUMENT_SAMPLES);
        return XmRead::Refused;
    }
    *samples = h + headerSize;
    r.Seek(*samples);
    const std::size_t present = r.Left() / kSampleHeaderSize;
    *whole = present < ins->SampleCount ? static_cast<uint16_t>(present) : ins->SampleCount;
    if (*whole == ins->SampleCount) return XmRead::Whole;
    ZSS_NoteShortfall(XmInstrumentName(index) + ": sample headers cut short");
    return XmRead::Cut;
}

// Where the patterns start in a file whose instrument and sample headers come first; false when
// the file ends before them (nothing would be left to play) or a count is refused.
static bool XmSkipInstrumentHeaders(ByteReader& r, std::size_t* p) {
    for (uint16_t i = 0; i < ZSS_Loaders().Xm.Module->InstrumentCount; ++i) {
        ZSS_Instrument scratch{};
        std::size_t samples = 0;
        uint16_t whole = 0;
        const XmRead read = XmReadInstrumentHeader(r, *p, i, &scratch, &samples, &whole);
        if (read == XmRead::Refused) return false;
        if (read == XmRead::Cut)
            return ZSS_RefuseLoad("the file is cut short before its first pattern (" +
                                  std::string(ZSS_Loaders().Shortfall.View()) + ")");
        *p = samples + scratch.SampleCount * kSampleHeaderSize;
    }
    return true;
}

static bool XmLoadPatterns() {
    ByteReader r = XmImage();
    ZSS_Module* m = ZSS_Loaders().Xm.Module;
    uint16_t channels = m->ChannelCount;
    r.Seek(70);
    uint16_t filePatterns = r.U16();
    std::size_t p = XmFirstStructure();
    if (ZSS_Loaders().XmInstrumentsFirst && !XmSkipInstrumentHeaders(r, &p)) return false;

    if (filePatterns == 0 && !XmFillEmpty(m->Patterns[0], 64, channels)) return false;
    // The file ends within the patterns: everything stored after them is missing too.
    bool cut = false;
    for (uint16_t i = 0; i < filePatterns; ++i) {
        ZSS_Pattern* pattern = m->Patterns[i];
        std::size_t h = p;
        r.Seek(h);
        if (!r.Has(ZSS_Loaders().XmShortPatternHeaders ? kShortPatternHeaderFields : kPatternHeaderFields)) {
            if (i == 0) return ZSS_RefuseLoad("the file is cut short before its first pattern");
            // Missing, as every pattern after it: empty, of a pattern's usual length.
            ZSS_NoteShortfall("pattern " + std::to_string(i) + ": header cut short");
            if (!XmFillEmpty(pattern, 64, channels)) return false;
            cut = true;
            continue;
        }
        std::size_t headerLength = r.U32();
        r.Skip(1);  // packing type
        uint16_t rows = ZSS_Loaders().XmShortPatternHeaders ? static_cast<uint16_t>(r.U8() + 1) : r.U16();
        uint16_t packedSize = r.U16();
        if (rows > kMaxRows) return XmRefuseCount("pattern " + std::to_string(i) + ": ", rows, "rows", kMaxRows);
        if (packedSize == 0) {
            if (!XmFillEmpty(pattern, rows, channels)) return false;
            p = h + headerLength;
            continue;
        }
        // Data cut short by the end of the file is kept as far as it goes; the decoder treats
        // missing cells as empty.
        r.Seek(h + headerLength);
        ByteReader data = r.Sub(packedSize);
        if (data.Size < packedSize) {
            ZSS_NoteShortfall("pattern " + std::to_string(i) + ": data cut short");
            cut = true;
        }
        pattern->RowCount = rows;
        pattern->DataSize = static_cast<uint32_t>(data.Size);
        if (data.Size) {
            pattern->Data = static_cast<uint8_t*>(std::malloc(data.Size));
            if (!pattern->Data) return ZSS_RefuseLoadForMemory();
            std::memcpy(pattern->Data, data.Data, data.Size);
        }
        p = h + headerLength + packedSize;
    }

    if (!XmFillEmpty(m->Patterns[m->PatternCount], 64, channels)) return false;
    for (uint16_t i = 0; i < m->SongLength; ++i)
        if (m->Orders[i] > m->PatternCount) m->Orders[i] = static_cast<uint8_t>(m->PatternCount);
    ZSS_Loaders().XmReadPosition = cut ? SIZE_MAX : p;
    return true;
}

// The loop stays within the data (whole words for 16-bit samples); a loop left with no length
// is no loop.
static void XmClampLoop(ZSS_Sample* s) {
    if (s->LoopEnd > s->Length) s->LoopEnd = s->Length;
    if (s->Flags & ZSS_SMP_16BIT) {
        s->LoopStart &= ~1u;
        s->LoopEnd &= ~1u;
    }
    if (s->LoopEnd <= s->LoopStart) {
        s->LoopStart = 0;
        s->LoopEnd = 0;
        s->Flags &= static_cast<uint8_t>(~(ZSS_SMP_LOOP | ZSS_SMP_PINGPONG));
    }
}

// Fills the sample from its header; true when its data are stored as 4-bit ADPCM, which only an
// 8-bit sample can be (a 16-bit sample with the mark reads as usual).
static bool XmReadSampleHeader(ByteReader& r, ZSS_Sample* s) {
    s->Length = r.U32();
    uint32_t loopStart = r.U32();
    uint32_t loopLength = r.U32();
    s->DefaultVolume = r.U8();
    s->Finetune = static_cast<int8_t>(r.U8());
    uint8_t type = r.U8();
    s->DefaultPanning = r.U8();
    s->RelativeNote = static_cast<int8_t>(r.U8());
    uint8_t reserved = r.U8();
    r.Read(s->Name, sizeof s->Name);
    s->DeviceData = 0;
    s->Data = nullptr;

    uint64_t loopEnd = static_cast<uint64_t>(loopStart) + loopLength;
    s->LoopStart = loopLength > 0 ? loopStart : 0;
    s->LoopEnd = loopLength > 0 ? static_cast<uint32_t>(loopEnd < s->Length ? loopEnd : s->Length) : 0;
    s->Flags = (type & 0x10) ? ZSS_SMP_16BIT : 0;
    if (s->LoopEnd > s->LoopStart) {
        if (type & 0x01) s->Flags |= ZSS_SMP_LOOP;
        if (type & 0x02) s->Flags |= ZSS_SMP_LOOP | ZSS_SMP_PINGPONG;
    }
    XmClampLoop(s);
    return reserved == kAdpcmMark && !(s->Flags & ZSS_SMP_16BIT);
}

static void XmUndoDelta(ZSS_Sample* s) {
    if (s->Flags & ZSS_SMP_16BIT) {
        uint16_t previous = 0;
        for (uint32_t i = 0; i + 1 < s->Length; i += 2) {
            uint16_t stored = static_cast<uint16_t>(s->Data[i] | (s->Data[i + 1] << 8));
            previous = static_cast<uint16_t>(previous + stored);
            s->Data[i] = static_cast<uint8_t>(previous);
            s->Data[i + 1] = static_cast<uint8_t>(previous >> 8);
        }
    } else {
        uint8_t previous = 0;
        for (uint32_t i = 0; i < s->Length; ++i) {
            previous = static_cast<uint8_t>(previous + s->Data[i]);
            s->Data[i] = previous;
        }
    }
}

// A sample whose data the file cuts short ends where they end; its loop is clamped.
static void XmCutSample(ZSS_Sample* s, std::size_t length) {
    if (length >= s->Length) return;
    s->Length = static_cast<uint32_t>(length);
    XmClampLoop(s);
}

// A table of 16 signed steps, then two points a byte, low nibble first, each adding its step to
// the previous point (starting from 0). Decodes to plain 8-bit points.
static bool XmDecodeAdpcm(ByteReader& r, ZSS_Sample* s, const XmSampleAt& at) {
    if (!r.Has(kAdpcmTableSize)) {
        ZSS_NoteShortfall(XmSampleName(at) + ": data cut short");
        XmCutSample(s, 0);
        return true;
    }
    uint8_t table[kAdpcmTableSize];
    r.Read(table, sizeof table);
    std::size_t packed = (static_cast<std::size_t>(s->Length) + 1) / 2;
    std::size_t present = packed < r.Left() ? packed : r.Left();
    if (present < packed) ZSS_NoteShortfall(XmSampleName(at) + ": data cut short");
    XmCutSample(s, present * 2);
    if (s->Length == 0) return true;
    s->Data = static_cast<uint8_t*>(std::malloc(s->Length));
    if (!s->Data) return ZSS_RefuseLoadForMemory();
    const uint8_t* codes = r.Data + r.Position;
    uint8_t value = 0;
    for (uint32_t i = 0; i < s->Length; ++i) {
        uint8_t code = codes[i / 2];
        value = static_cast<uint8_t>(value + table[(i & 1) ? code >> 4 : code & 0x0F]);
        s->Data[i] = value;
    }
    return true;
}

// Reads the sample's data at `position` and moves it past what the file stores. Data cut short by
// the end of the file is kept as far as it goes (whole words for 16-bit), so memory never
// exceeds what the file holds (twice that for ADPCM, two points a byte).
static bool XmLoadSampleData(ByteReader& r, ZSS_Sample* s, bool adpcm, std::size_t* position, const XmSampleAt& at) {
    uint32_t stated = s->Length;
    if (stated == 0) return true;  // an empty sample stores nothing, not even an ADPCM table
    r.Seek(*position);
    if (adpcm) {
        *position += kAdpcmTableSize + (static_cast<std::size_t>(stated) + 1) / 2;
        return XmDecodeAdpcm(r, s, at);
    }
    *position += stated;
    std::size_t present = stated < r.Left() ? stated : r.Left();
    if (present < stated) ZSS_NoteShortfall(XmSampleName(at) + ": data cut short");
    if (present < stated && (s->Flags & ZSS_SMP_16BIT)) present &= ~static_cast<std::size_t>(1);
    XmCutSample(s, present);
    if (s->Length == 0) return true;
    s->Data = static_cast<uint8_t*>(std::malloc(s->Length));
    if (!s->Data) return ZSS_RefuseLoadForMemory();
    std::memcpy(s->Data, r.Data + r.Position, s->Length);
    XmUndoDelta(s);
    return true;
}

static ZSS_Sample*& XmSampleSlot(ZSS_Instrument* ins, uint16_t index) {
    return index < ZSS_MAX_SAMPLES ? ins->Samples[index] : ins->MoreSamples[index - ZSS_MAX_SAMPLES];
}

static bool XmLoadInstruments() {
    ByteReader r = XmImage();
    ZSS_Module* m = ZSS_Loaders().Xm.Module;
    // Where the next instrument header and the next sample's data are.
    std::size_t h = ZSS_Loaders().XmInstrumentsFirst ? XmFirstStructure() : ZSS_Loaders().XmReadPosition;
    std::size_t data = ZSS_Loaders().XmReadPosition;
    // The file ended in an instrument's headers: it keeps its whole sample headers, and every
    // instrument after it stays empty.
    bool ended = false;
    for (uint16_t i = 0; i < m->InstrumentCount && !ended; ++i) {
        ZSS_Instrument* ins = m->Instruments[i];
        std::size_t samples = 0;
        uint16_t count = 0;
        const XmRead read = XmReadInstrumentHeader(r, h, i, ins, &samples, &count);
        if (read == XmRead::Refused) return false;
        if (read == XmRead::Cut) {
            ended = true;
            if (count == 0) {
                *ins = ZSS_Instrument{};
                continue;
            }
        }
        ins->SampleCount = count;
        if (count > ZSS_MAX_SAMPLES) {
            ins->MoreSamples = static_cast<ZSS_Sample**>(std::calloc(count - ZSS_MAX_SAMPLES, sizeof(ZSS_Sample*)));
            if (!ins->MoreSamples) return ZSS_RefuseLoadForMemory();
        }
        bool adpcm[ZSS_MAX_INSTRUMENT_SAMPLES];
        r.Seek(samples);
        for (uint16_t s = 0; s < count; ++s) {
            ZSS_Sample* sample = static_cast<ZSS_Sample*>(std::calloc(1, sizeof(ZSS_Sample)));
            if (!sample) return ZSS_RefuseLoadForMemory();
            XmSampleSlot(ins, s) = sample;
            adpcm[s] = XmReadSampleHeader(r, sample);
        }
        std::size_t headersEnd = samples + count * kSampleHeaderSize;
        if (!ZSS_Loaders().XmInstrumentsFirst) data = headersEnd;
        for (uint16_t s = 0; s < count; ++s)
            if (!XmLoadSampleData(r, XmSampleSlot(ins, s), adpcm[s], &data, XmSampleAt{i, s})) return false;
        h = ZSS_Loaders().XmInstrumentsFirst ? headersEnd : data;
    }
    return true;
}

void ZSS_RegisterXmLoader() {
    ZSS_Loaders().Xm = ZSS_Loader{};
    ZSS_Loaders().Xm.Begin = XmNothing;
    ZSS_Loaders().Xm.End = XmNothing;
    ZSS_Loaders().Xm.Identify = XmIdentify;
    ZSS_Loaders().Xm.LoadHeader = XmLoadHeader;
    ZSS_Loaders().Xm.LoadPatterns = XmLoadPatterns;
    ZSS_Loaders().Xm.LoadInstruments = XmLoadInstruments;
    ZSS_WriteLine("LDR_INIT: FastTracker 2 .XM loader 1.1.11");
}
