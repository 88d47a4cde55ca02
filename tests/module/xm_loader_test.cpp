// The XM loader on small written fixtures: what each field becomes, and the rules it applies.
#include <cstring>

#include "core/engine.h"
#include "module_checks.h"
#include "module_fixtures.h"

using XmLoader = ModuleTest;

// Builds a string of exactly `size` characters, so NULs inside fixed-size name fields take part in
// the comparison instead of ending it.
static std::string Bytes(const char* data, std::size_t size) { return std::string(data, size); }

TEST_F(XmLoader, IdentificationTextMustMatchExactly) {
    struct Case {
        const char* Id;
        bool Loads;
    } cases[] = {
        {"Extended Module: ", true},
        {"Extended module: ", false},
        {"Extended Module:", false},  // written as 16 bytes and a NUL
        {"extended Module: ", false},
    };
    // Case, the final blank and the first letter each matter: any one of them off and no module is
    // produced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        XmSong song = SmallSong();
        song.IdText = c.Id;
        EXPECT_EQ(Load(XmWrite(song)), c.Loads);
        EXPECT_EQ(Module != nullptr, c.Loads);
        // The next case loads into the same reference, which is refused as long as a module is in
        // it.
        if (Module) ZSS_FreeModule(Module);
    }
}

// Tempo and BPM keep the low byte of their words, 0x0106 becoming 6 and 0x017D becoming 0x7D,
// while Flags keeps all 16 bits. The five-character name still has Length 20, with the rest filled
// with NULs.
TEST_F(XmLoader, HeaderFields) {
    XmSong song = SmallSong();
    song.Name = "short";
    song.Tempo = 0x0106;
    song.Bpm = 0x017D;
    song.Flags = 0x1234;
    song.RestartPosition = 2;
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->Name.Length, 20);
    EXPECT_EQ(Bytes(Module->Name.Chars, 20), Bytes("short\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(Module->DefaultTempo, 6);
    EXPECT_EQ(Module->DefaultBpm, 0x7D);
    EXPECT_EQ(Module->Flags, 0x1234);
    EXPECT_EQ(Module->Format, 3);
    EXPECT_EQ(Module->ChannelCount, 2);
    EXPECT_EQ(Module->PatternCount, 2);
    EXPECT_EQ(Module->SongLength, 3);
    EXPECT_EQ(Module->RestartPosition, 2);
    EXPECT_EQ(Module->UseFlags, 0);
}

// Blanks at the end count as part of the name, so nothing may trim them on the way from file to
// module.
TEST_F(XmLoader, NameKeepsTrailingBlanks) {
    XmSong song = SmallSong();
    song.Name = "blanks              ";
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->Name.View(), "blanks              ");
}

// Cells stay in their packed form in memory, so DataSize is the packed size and not rows times
// channels times five. In the first seven bytes the two 0x80 after the full cell are the empty
// cells at row 0, channel 1 and row 1, channel 0.
TEST_F(XmLoader, PatternsKeepTheirPackedCells) {
    XmSong song = SmallSong();
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Pattern* p = Module->Patterns[0];
    EXPECT_EQ(p->RowCount, 4);
    std::vector<uint8_t> expected = XmPackCells(song.Patterns[0].Cells, 4, 2);
    ASSERT_EQ(p->DataSize, expected.size());
    EXPECT_EQ(std::vector<uint8_t>(p->Data, p->Data + p->DataSize), expected);
    // The full cell is stored unpacked, the others with a mask.
    EXPECT_EQ(std::vector<uint8_t>(p->Data, p->Data + 7), (std::vector<uint8_t>{49, 1, 0x40, 0x0C, 0x20, 0x80, 0x80}));
}

// Checks for a pattern of one 0x80 byte per cell: 64 rows of 3 channels make 192 bytes. A failed
// ASSERT ends this helper alone; the calling test goes on.
static void ExpectEmpty(const ZSS_Pattern* p, uint16_t rows, uint16_t channels) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->RowCount, rows);
    ASSERT_EQ(p->DataSize, uint32_t{rows} * channels);
    for (uint32_t i = 0; i < p->DataSize; ++i) ASSERT_EQ(p->Data[i], 0x80) << i;
}

TEST_F(XmLoader, NoPatternsGiveTwoEmptyOnes) {
    XmSong song = SmallSong();
    song.Channels = 3;
    song.Patterns.clear();
    song.Orders = {0, 1, 2, 7};
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->PatternCount, 1);
    ExpectEmpty(Module->Patterns[0], 64, 3);
    ExpectEmpty(Module->Patterns[1], 64, 3);
    // With one counted pattern the extra one has index 1. Orders 2 and 7 are redirected to it,
    // order 1 already points there, and the fifth entry lies beyond the song.
    EXPECT_EQ(std::vector<uint8_t>(Module->Orders, Module->Orders + 5), (std::vector<uint8_t>{0, 1, 1, 1, 0}));
}

TEST_F(XmLoader, PackedSizeZeroIsAnEmptyPatternWithItsRows) {
    XmSong song = SmallSong();
    XmPattern empty = XmEmptyPattern(10, 2);
    empty.StoreEmptyAsSizeZero = true;
    empty.HeaderLength = 12;  // the position advances by the header length only
    song.Patterns = {empty, song.Patterns[0]};
    ASSERT_TRUE(Load(XmWrite(song)));
    ExpectEmpty(Module->Patterns[0], 10, 2);
    // The second pattern and the instruments are found where they belong only if the 12 bytes of
    // the first header were stepped over as stored, not the usual 9.
    EXPECT_EQ(Module->Patterns[1]->RowCount, 4);
    EXPECT_EQ(Module->Patterns[1]->Data[0], 49);
    EXPECT_EQ(Module->InstrumentCount, 2);
    EXPECT_EQ(Module->Instruments[1]->SampleCount, 2);
}

TEST_F(XmLoader, OrderEntriesBeyondThePatternsPlayTheExtraPattern) {
    XmSong song = SmallSong();
    song.Patterns.resize(5, XmEmptyPattern(2, 2));
    song.Orders = {0, 9, 5, 4};
    song.Orders.resize(10, 0);
    song.Orders[6] = 9;
    song.SongLengthField = 4;
    ASSERT_TRUE(Load(XmWrite(song)));
    // Five patterns make 5 the index of the extra one. Within the song of four orders 9 becomes 5,
    // and 5 and 4 stay as they are. The 9 at position 6 is past the song's end and is left
    // untouched.
    EXPECT_EQ(std::vector<uint8_t>(Module->Orders, Module->Orders + 7), (std::vector<uint8_t>{0, 5, 5, 4, 0, 0, 9}));
    ExpectEmpty(Module->Patterns[5], 64, 2);
}

TEST_F(XmLoader, InstrumentFields) {
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    const ZSS_Instrument* a = Module->Instruments[0];
    // The name field in memory has 32 bytes, and everything behind the text must be zero.
    EXPECT_EQ(Bytes(a->Name, 32), Bytes("lead", 4) + std::string(28, '\0'));
    EXPECT_EQ(a->SampleCount, 1);
    const ZSS_Envelope& v = a->VolumeEnvelope;
    EXPECT_EQ(v.Flags, ZSS_ENV_ON | ZSS_ENV_SUSTAIN);
    EXPECT_EQ(v.PointCount, 3);
    EXPECT_EQ(v.SustainPoint, 1);
    EXPECT_EQ(v.Points[1].Tick, 10);
    EXPECT_EQ(v.Points[1].Value, 32);
    EXPECT_EQ(v.Points[2].Tick, 20);
    EXPECT_EQ(a->PanningEnvelope.PointCount, 2);
    EXPECT_EQ(a->PanningEnvelope.Points[1].Value, 40);
    EXPECT_EQ(a->AutoVibratoType, 1);
    EXPECT_EQ(a->AutoVibratoSweep, 2);
    EXPECT_EQ(a->AutoVibratoDepth, 3);
    EXPECT_EQ(a->AutoVibratoRate, 4);
    EXPECT_EQ(a->Fadeout, 256);
    const ZSS_Instrument* b = Module->Instruments[1];
    // SmallSong maps the entries from 48 up to the second sample, so 47 and 48 check both sides of
    // the border.
    EXPECT_EQ(b->KeyMap[47], 0);
    EXPECT_EQ(b->KeyMap[48], 1);
    EXPECT_EQ(b->SampleCount, 2);
}

TEST_F(XmLoader, SampleDataIsDeltaDecoded) {
    XmSong song = SmallSong();
    // The bytes are differences added to a running 8-bit value that wraps: 127, then 127 + 1 = 128
    // becomes -128, then -128 - 1 = -129 becomes 127.
    song.Instruments[0].Samples[0].RawData = std::vector<uint8_t>{127, 1, 0xFF};
    XmSample& word = song.Instruments[1].Samples[0];
    word.RawData = std::vector<uint8_t>{100, 0, 5, 0, 0xF6, 0xFF, 7};  // words 100, 5, -10 and an odd byte
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Sample* s8 = Module->Instruments[0]->Samples[0];
    ASSERT_EQ(s8->Length, 3u);
    EXPECT_EQ(static_cast<int8_t>(s8->Data[0]), 127);
    EXPECT_EQ(static_cast<int8_t>(s8->Data[1]), -128);
    EXPECT_EQ(static_cast<int8_t>(s8->Data[2]), 127);
    const ZSS_Sample* s16 = Module->Instruments[1]->Samples[0];
    ASSERT_EQ(s16->Length, 7u);
    int16_t w[3];
    std::memcpy(w, s16->Data, 6);
    EXPECT_EQ(w[0], 100);
    EXPECT_EQ(w[1], 105);
    EXPECT_EQ(w[2], 95);
    // The seventh byte is half a word. It counts in Length but takes no part in the decoding and
    // is kept as stored.
    EXPECT_EQ(s16->Data[6], 7);
    // The writer's own coding round-trips through the loader.
    const ZSS_Sample* coded = Module->Instruments[1]->Samples[1];
    std::memcpy(w, coded->Data, 6);
    EXPECT_EQ(w[1], -1000);
    EXPECT_EQ(w[2], 2000);
}

TEST_F(XmLoader, SampleHeaderFieldsAndTheLoopRule) {
    // The loop end is start plus length, clamped to the sample: 90 + 50 = 140 becomes 100. A loop
    // of no length, or one starting at or past the end, loses its points and flags. The sum must
    // not be formed in 32 bits, where 0xFFFFFFF0 + 0x20 is 0x10 and looks like a valid end. In a
    // 16-bit sample both points are rounded down to even bytes: 11 becomes 10, and 11 + 21 = 32
    // stays.
    struct Case {
        uint8_t Type;
        uint32_t Start, Length;  // loop, in bytes; the sample has 100 bytes
        uint32_t LoopStart, LoopEnd;
        uint8_t Flags;
    } cases[] = {
        {0, 10, 20, 10, 30, 0},  // a loop length without a loop type keeps its points
        {1, 10, 20, 10, 30, ZSS_SMP_LOOP},
        {2, 10, 20, 10, 30, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG},
        {3, 10, 20, 10, 30, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG},
        {2, 10, 0, 0, 0, 0},
        {1, 50, 0, 0, 0, 0},
        {1, 90, 50, 90, 100, ZSS_SMP_LOOP},  // loop end clamped to the length
        {1, 100, 10, 0, 0, 0},               // nothing of the loop inside the sample
        {1, 0xFFFFFFF0u, 0x20, 0, 0, 0},     // the sum would wrap at 32 bits
        {0x11, 11, 21, 10, 32, ZSS_SMP_16BIT | ZSS_SMP_LOOP},  // whole words
        {0x10, 0, 0, 0, 0, ZSS_SMP_16BIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.Type) << " loop " << c.Start << "+" << c.Length);
        XmSong song = SmallSong();
        XmSample& s = song.Instruments[0].Samples[0];
        // Exactly 100 bytes, the length the cases count on. The length stays in bytes for the
        // 16-bit types too, so it is 100 there and not 50.
        s.RawData = std::vector<uint8_t>(100, 1);
        s.TypeField = c.Type;
        s.LoopStart = c.Start;
        s.LoopLength = c.Length;
        s.Volume = 48;
        s.Finetune = -16;
        s.Panning = 200;
        s.RelativeNote = -12;
        s.Name = "named sample";
        ASSERT_TRUE(Load(XmWrite(song)));
        const ZSS_Sample* r = Module->Instruments[0]->Samples[0];
        EXPECT_EQ(r->Length, 100u);
        EXPECT_EQ(r->LoopStart, c.LoopStart);
        EXPECT_EQ(r->LoopEnd, c.LoopEnd);
        EXPECT_EQ(r->Flags, c.Flags);
        EXPECT_EQ(r->DefaultVolume, 48);
        EXPECT_EQ(r->Finetune, -16);
        EXPECT_EQ(r->DefaultPanning, 200);
        EXPECT_EQ(r->RelativeNote, -12);
        // DeviceData is no field of the file and must start at zero after a load.
        EXPECT_EQ(r->DeviceData, 0u);
        EXPECT_EQ(Bytes(r->Name, 22), Bytes("named sample", 12) + std::string(10, '\0'));
        ZSS_FreeModule(Module);
    }
}

TEST_F(XmLoader, SampleHeadersAreFortyBytesWhateverTheFieldSays) {
    XmSong song = SmallSong();
    // A loader that believed the 64 would look for the second sample header 24 bytes too late. The
    // flags and loop end of that sample show that it was read 40 bytes after the first.
    song.Instruments[1].SampleHeaderSize = 64;
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Instrument* b = Module->Instruments[1];
    ASSERT_EQ(b->SampleCount, 2);
    EXPECT_EQ(b->Samples[1]->Flags, ZSS_SMP_16BIT | ZSS_SMP_LOOP | ZSS_SMP_PINGPONG);
    EXPECT_EQ(b->Samples[1]->LoopEnd, 8u);
}

TEST_F(XmLoader, InstrumentWithoutSamplesInAShortHeader) {
    XmSong song = SmallSong();
    XmInstrument none;
    none.Name = "empty";
    // 29 bytes end right after the sample count at offset 27. The envelope written above lies
    // beyond that, so its fields must come out as zero rather than be read from the bytes that
    // follow.
    none.HeaderSize = 29;
    none.VolumeEnvelope.Points = {{0, 64}};  // cut off with the header
    none.VolumeEnvelope.Flags = 1;
    song.Instruments.insert(song.Instruments.begin(), none);
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Instrument* first = Module->Instruments[0];
    EXPECT_EQ(Bytes(first->Name, 5), "empty");
    EXPECT_EQ(first->SampleCount, 0);
    EXPECT_EQ(first->VolumeEnvelope.Flags, 0);
    EXPECT_EQ(first->VolumeEnvelope.PointCount, 0);
    // The instrument without samples was inserted in front, so the song's own two have moved to
    // indexes 1 and 2. They load correctly only if the short header was stepped over by its stored
    // size.
    EXPECT_EQ(Bytes(Module->Instruments[1]->Name, 4), "lead");
    EXPECT_EQ(Module->Instruments[2]->Samples[1]->Length, 8u);
}

TEST_F(XmLoader, EnvelopesAreMadeSafeToWalk) {
    XmSong song = SmallSong();
    XmEnvelope& v = song.Instruments[0].VolumeEnvelope;
    v.Points = {{0, 64}, {4, 32}, {4, 16}, {9, 0}};
    // Claims 40 points where four are given. The loader limits the count to 12, so the walk also
    // covers eight points that were never set here.
    v.PointCountField = 40;
    v.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    v.LoopStartPoint = 1;
    v.LoopEndPoint = 2;
    XmEnvelope& p = song.Instruments[0].PanningEnvelope;
    // An envelope without points cannot be walked, so its ON flag has to go, although the file
    // sets it.
    p.PointCountField = 0;
    p.Flags = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    XmEnvelope& later = song.Instruments[1].VolumeEnvelope;
    later.Points = {{0, 64}, {4, 32}};
    later.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    // The loop starts at point 5, past both its end at 1 and the two points there are. LOOP is
    // dropped for that, while ON stays and the envelope still runs.
    later.LoopStartPoint = 5;
    later.LoopEndPoint = 1;
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Envelope& rv = Module->Instruments[0]->VolumeEnvelope;
    EXPECT_EQ(rv.PointCount, 12);
    EXPECT_EQ(rv.Flags, ZSS_ENV_ON | ZSS_ENV_LOOP);
    // No two neighbouring points of the walk share a tick (the walk divides by the distance).
    for (int i = 1; i < rv.PointCount; ++i) EXPECT_NE(rv.Points[i].Tick, rv.Points[i - 1].Tick) << i;
    // The third point repeated tick 4 and is moved to 5. The fourth, at 9, is still later than
    // that and keeps its tick.
    EXPECT_EQ(rv.Points[2].Tick, 5);
    EXPECT_EQ(rv.Points[3].Tick, 9);
    const ZSS_Envelope& rp = Module->Instruments[0]->PanningEnvelope;
    EXPECT_EQ(rp.PointCount, 0);
    EXPECT_EQ(rp.Flags & ZSS_ENV_ON, 0);
    EXPECT_EQ(Module->Instruments[1]->VolumeEnvelope.Flags, ZSS_ENV_ON);
}

TEST_F(XmLoader, CountsBeyondTheTablesAreRefusedWithTheReason) {
    // Pairs a change to the small song with the expected reason. The cases sit on both sides of
    // each limit, such as 254 and 255 patterns. With 254 the extra pattern gets index 254, which
    // still fits the one-byte orders.
    struct Case {
        void (*Damage)(XmSong&);
        const char* Reason;  // empty: the song loads
    } cases[] = {
        {[](XmSong& s) { s.Patterns.resize(254, XmEmptyPattern(1, 2)); }, ""},
        {[](XmSong& s) { s.Patterns.resize(255, XmEmptyPattern(1, 2)); }, "255 patterns, more than 254"},
        {[](XmSong& s) { s.Instruments.resize(128); }, ""},
        {[](XmSong& s) { s.Instruments.resize(129); }, "129 instruments, more than 128"},
        {[](XmSong& s) { s.Instruments[0].Samples.resize(256); }, ""},
        {[](XmSong& s) { s.Instruments[1].Samples.resize(257); }, "instrument 2: 257 samples, more than 256"},
        {[](XmSong& s) { s.SongLengthField = 256; }, ""},
        {[](XmSong& s) { s.SongLengthField = 257; }, "257 orders in the song, more than 256"},
        {[](XmSong& s) { s.SongLengthField = 0; }, ""},
        {[](XmSong& s) { s.Channels = 128; }, ""},
        {[](XmSong& s) { s.Channels = 129; }, "129 channels, more than 128"},
        {[](XmSong& s) { s.Channels = 0; }, "no channels"},
        {[](XmSong& s) { s.Patterns[1] = XmEmptyPattern(256, 2); }, ""},
        {[](XmSong& s) { s.Patterns[1] = XmEmptyPattern(257, 2); }, "pattern 1: 257 rows, more than 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Reason);
        XmSong song = SmallSong();
        c.Damage(song);
        // An empty reason stands for a song that loads, so the same string also serves as the
        // expected Failure after a success.
        bool loads = *c.Reason == '\0';
        EXPECT_EQ(Load(XmWrite(song)), loads);
        EXPECT_EQ(ZSS_IsModule(Module), loads);
        // Messages number instruments from 1 and patterns from 0: the change to Instruments[1] is
        // reported as instrument 2, the one to Patterns[1] as pattern 1.
        EXPECT_EQ(ZSS_Loaders().Failure.View(), c.Reason);
        if (Module) ZSS_FreeModule(Module);
    }
}

// A file that ends early loads what it holds, where anything can be played: the structure it
// ends in kept as far as it goes, everything after it empty, and a note of where it ended. Cut
// in the module's header, or before its first pattern, it is refused with the reason.
TEST_F(XmLoader, ACutFileLoadsWhatItHoldsOrIsRefusedWithTheReason) {
    // The cuts are counted from offsets in the written image, mostly one byte short of a complete
    // structure. A sample header has 40 bytes, so 39 bytes into the 17th leave 16 samples. Five
    // bytes into sample data keep the sample itself, hence 1. Below 0x0104 the instruments come
    // first, so a cut there leaves no pattern to play and the file is refused, with the place in
    // brackets.
    struct Case {
        uint16_t Version;
        std::size_t (*Cut)(const XmLayout&);  // the image's new length
        const char* Refusal;                  // empty: it loads
        const char* Note;
        uint16_t WholePatterns;     // patterns as written; the rest empty, of 64 rows
        uint16_t WholeInstruments;  // instruments as written; the next one cut, the rest empty
        uint16_t CutSamples;        // the samples of the cut instrument that are kept
    } cases[] = {
        {0x0104, [](const XmLayout&) -> std::size_t { return 300; }, "the file header is cut short", "", 0, 0, 0},
        {0x0104, [](const XmLayout& l) { return l.PatternHeaders[0] + 8; },
         "the file is cut short before its first pattern", "", 0, 0, 0},
        {0x0104, [](const XmLayout& l) { return l.PatternHeaders[0] + 9 + 2; }, "", "pattern 0: data cut short", 0, 0,
         0},
        {0x0104, [](const XmLayout& l) { return l.PatternHeaders[1] + 8; }, "", "pattern 1: header cut short", 1, 0, 0},
        {0x0102, [](const XmLayout& l) { return l.PatternHeaders[1] + 7; }, "", "pattern 1: header cut short", 1, 3,
         0},
        {0x0104, [](const XmLayout& l) { return l.InstrumentHeaders[1] + 3; }, "", "instrument 2: header cut short", 4,
         1, 0},
        {0x0103, [](const XmLayout& l) { return l.InstrumentHeaders[2] + 240; },
         "the file is cut short before its first pattern (instrument 3: header cut short)", "", 0, 0, 0},
        {0x0104, [](const XmLayout& l) { return l.SampleHeaders[2][16] + 39; }, "",
         "instrument 3: sample headers cut short", 4, 2, 16},
        {0x0102, [](const XmLayout& l) { return l.SampleHeaders[0][0] + 1; },
         "the file is cut short before its first pattern (instrument 1: sample headers cut short)", "", 0, 0, 0},
        {0x0104, [](const XmLayout& l) { return l.SampleData[0][0] + 5; }, "", "instrument 1, sample 1: data cut short",
         4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Refusal << c.Note << " in version " << std::hex << c.Version);
        XmLayout layout;
        // The song has four patterns and three instruments, the last with 17 samples.
        // WholePatterns is therefore 4 wherever the cut lies behind the patterns.
        const XmSong song = EveryFormSong(c.Version);
        std::vector<uint8_t> image = XmWrite(song, &layout);
        // The layout must come from the write of this same image, since its offsets change with
        // the version.
        image.resize(c.Cut(layout));
        const bool loads = *c.Refusal == '\0';
        EXPECT_EQ(Load(image), loads);
        EXPECT_EQ(ZSS_Loaders().Failure.View(), c.Refusal);
        EXPECT_EQ(ZSS_Loaders().Shortfall.View(), c.Note);
        if (!loads) {
            EXPECT_EQ(Module, nullptr);
            continue;
        }
        ASSERT_NE(Module, nullptr);
        CheckTrustworthy(Module);
        ASSERT_EQ(Module->PatternCount, song.Patterns.size());
        // Starts one past the whole patterns because the next one is the pattern that was cut: it
        // may hold part of its data and is not compared here. With all four whole the loop does
        // not run.
        for (uint16_t i = c.WholePatterns + 1u; i < Module->PatternCount; ++i) {
            EXPECT_EQ(Module->Patterns[i]->RowCount, 64) << "pattern " << i;
            for (uint32_t b = 0; b < Module->Patterns[i]->DataSize; ++b) ASSERT_EQ(Module->Patterns[i]->Data[b], 0x80);
        }
        for (uint16_t i = 0; i < c.WholePatterns; ++i)
            EXPECT_EQ(Module->Patterns[i]->RowCount, song.Patterns[i].Rows) << "pattern " << i;
        for (uint16_t i = 0; i < c.WholeInstruments; ++i)
            EXPECT_EQ(Module->Instruments[i]->SampleCount, song.Instruments[i].Samples.size()) << "instrument " << i;
        // When all three instruments are whole, as in the 0x0102 case cut in a pattern header,
        // there is no cut instrument to look at.
        if (c.WholeInstruments < Module->InstrumentCount) {
            EXPECT_EQ(Module->Instruments[c.WholeInstruments]->SampleCount, c.CutSamples);
        }
        for (uint16_t i = c.WholeInstruments + 1u; i < Module->InstrumentCount; ++i)
            EXPECT_EQ(Module->Instruments[i]->SampleCount, 0) << "instrument " << i;
        ZSS_FreeModule(Module);
    }
    EXPECT_FALSE(Load(std::vector<uint8_t>(400, 'x')));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "no loader knows the file's format");
    // A load that succeeds leaves no reason behind; a second one into the same reference is refused.
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "");
    // The refusal leaves the first module in place, and TearDown frees it.
    EXPECT_FALSE(Load(XmWrite(SmallSong())));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "the module reference still holds a loaded module");
}

// Before 0x0104 the instruments and their sample headers come first, then the patterns, then the
// sample data of every instrument; 0x0102 stores each pattern's row count in one byte, less one.
TEST_F(XmLoader, OlderFormatVersionsLoadAsTheSameSongIn0104) {
    // The 0x0104 image is the yardstick, loaded into a reference of its own so that Module is free
    // for the other versions.
    ZSS_Module* reference = nullptr;
    std::vector<uint8_t> newest = XmWrite(EveryFormSong(0x0104));
    ASSERT_TRUE(ZSS_LoadModuleFromMemory(newest.data(), newest.size(), reference));
    // 256 rows is the count that the one-byte form has to store as 255, so the reference is first
    // shown to have it.
    EXPECT_EQ(reference->Patterns[3]->RowCount, 256);
    // Versions other than the three known ones follow a neighbour: 0x0101 has its instruments
    // first and nine-byte pattern headers as 0x0103 does, while 0x0105 and 0xFFFF are laid out
    // like 0x0104.
    for (uint16_t version : std::initializer_list<uint16_t>{0x0102, 0x0103, 0x0101, 0x0105, 0xFFFF}) {
        SCOPED_TRACE(testing::Message() << "version " << std::hex << version);
        XmLayout layout;
        std::vector<uint8_t> image = XmWrite(EveryFormSong(version), &layout);
        bool instrumentsFirst = version < 0x0104;
        // These checks are on the written image, not the loader. They make sure that the versions
        // really differ in order, without which equal modules would prove nothing.
        EXPECT_EQ(layout.InstrumentHeaders[0] < layout.PatternHeaders[0], instrumentsFirst);
        EXPECT_EQ(layout.SampleData[0][0] > layout.InstrumentHeaders[2], instrumentsFirst);
        EXPECT_EQ(image[layout.PatternHeaders[0]], version == 0x0102 ? 8 : 9);  // the header length
        ASSERT_TRUE(Load(image));
        ExpectSameModule(Module, reference);
        ZSS_FreeModule(Module);
    }
    ZSS_FreeModule(reference);
}

TEST_F(XmLoader, InstrumentsOfMoreThanSixteenSamplesKeepThemAll) {
    // 17 is the first count that needs more than the 16 slots of the record, and 256 is the most
    // an instrument may have.
    for (unsigned count : {17u, 32u, 256u}) {
        SCOPED_TRACE(count);
        XmSong song = SmallSong();
        song.Instruments[1] = ManySamples(count);
        ASSERT_TRUE(Load(XmWrite(song)));
        const ZSS_Instrument* ins = Module->Instruments[1];
        ASSERT_EQ(ins->SampleCount, count);
        ASSERT_NE(ins->MoreSamples, nullptr);
        for (unsigned k = 0; k < count; ++k) {
            const ZSS_Sample* s = ZSS_InstrumentSample(ins, k);
            ASSERT_NE(s, nullptr) << k;
            // Samples 0 to 15 are in Samples and the rest in MoreSamples, counted from 0 again:
            // sample 16 is MoreSamples[0]. ZSS_InstrumentSample hides that split.
            EXPECT_EQ(k < 16 ? ins->Samples[k] : ins->MoreSamples[k - 16], s);
            EXPECT_EQ(std::string(s->Name), "sample " + std::to_string(k));
            ASSERT_EQ(s->Length, 4u);
            // The points are 8-bit, so for large k the value wraps: k = 200 gives 201, which reads
            // as -55 on both sides.
            EXPECT_EQ(static_cast<int8_t>(s->Data[2]), static_cast<int8_t>(k + 1)) << k;
            EXPECT_EQ(s->RelativeNote, static_cast<int8_t>(k % 5));
        }
        // An index equal to the count is one too far and gives null instead of some other pointer.
        EXPECT_EQ(ZSS_InstrumentSample(ins, count), nullptr);
        // With 17 samples, entry 95 is 95 % 17 = 10.
        EXPECT_EQ(ins->KeyMap[95], 95 % count);
        // The instrument after it is where the last sample's data end.
        EXPECT_EQ(Module->Instruments[0]->Samples[0]->Length, 8u);
        // Needed before the next count, which loads into the same reference.
        ZSS_FreeModule(Module);
    }
    // Sixteen or fewer stay in the record's own slots.
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    EXPECT_EQ(Module->Instruments[1]->MoreSamples, nullptr);
}

TEST_F(XmLoader, AdpcmSamplesAreDecodedToEightBitPoints) {
    // Sixteen steps, picked by a four-bit code and added to the running point. The upper half
    // holds the negative ones: 0xFF is -1 and 0x80 is -128.
    const std::vector<uint8_t> table = {0, 1, 2, 4, 8, 16, 32, 64, 0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
    std::vector<uint8_t> stored = table;
    // Low nibble first: +1, +2, -128, -1, +64; the last high nibble is no point.
    stored.insert(stored.end(), {0x21, 0x8F, 0xF7});
    XmSong song = SmallSong();
    XmSample& s = song.Instruments[0].Samples[0];
    s.Adpcm = true;
    s.RawData = stored;
    // The length field counts decoded points, not stored bytes: 5 points here come from 16 + 3 =
    // 19 bytes.
    s.LengthField = 5;
    s.LoopStart = 1;
    s.LoopLength = 3;
    // After it a sample the writer codes: its steps make the table, so it decodes exactly.
    XmSample coded;
    coded.Adpcm = true;
    coded.Values = {0, 3, 6, -20, -17, 100, 127, -128, 1, 1, 0};
    XmSample plain;
    plain.Values = {7, 8, 9};
    // The order matters. The plain sample comes out as 7, 8, 9 only if the loader stepped over 19
    // bytes for the first and 16 + 6 = 22 for the 11 points of the second.
    song.Instruments[0].Samples = {s, coded, plain};
    // The mark on a 16-bit sample is no ADPCM: its data are read as words.
    song.Instruments[1].Samples[0].ReservedField = XM_SMP_ADPCM;
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Instrument* ins = Module->Instruments[0];
    ASSERT_EQ(ins->SampleCount, 3);
    const ZSS_Sample* first = ins->Samples[0];
    ASSERT_EQ(first->Length, 5u);
    // The running sums of the steps in 8 bits: 1, 1 + 2 = 3, 3 - 128 = -125, -126, and -126 + 64 =
    // -62.
    EXPECT_EQ(std::vector<int8_t>(first->Data, first->Data + 5), (std::vector<int8_t>{1, 3, -125, -126, -62}));
    EXPECT_EQ(first->Flags, ZSS_SMP_LOOP);
    // Loop points are in decoded points: 1 + 3 = 4 lies inside the five and is kept.
    EXPECT_EQ(first->LoopStart, 1u);
    EXPECT_EQ(first->LoopEnd, 4u);
    const ZSS_Sample* second = ins->Samples[1];
    ASSERT_EQ(second->Length, coded.Values.size());
    for (std::size_t i = 0; i < coded.Values.size(); ++i)
        EXPECT_EQ(static_cast<int8_t>(second->Data[i]), coded.Values[i]) << i;
    ASSERT_EQ(ins->Samples[2]->Length, 3u);
    EXPECT_EQ(std::vector<int8_t>(ins->Samples[2]->Data, ins->Samples[2]->Data + 3), (std::vector<int8_t>{7, 8, 9}));
    ASSERT_EQ(Module->Instruments[1]->SampleCount, 2);
    const ZSS_Sample* words = Module->Instruments[1]->Samples[0];
    ASSERT_EQ(words->Length, 8u);
    int16_t w[2];
    std::memcpy(w, words->Data, 4);
    EXPECT_EQ(w[0], 1000);
    EXPECT_EQ(w[1], -1000);
}

TEST_F(XmLoader, AdpcmDataCutByTheEndOfTheFileIsKeptAsFarAsItGoes) {
    XmSong song = SmallSong();
    // With a single instrument left, this sample's data are the last thing in the image, and a cut
    // there reaches nothing else.
    song.Instruments.resize(1);
    XmSample& s = song.Instruments[0].Samples[0];
    s.Adpcm = true;
    s.Values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    s.LoopStart = 0;
    s.LoopLength = 9;
    XmLayout layout;
    std::vector<uint8_t> whole = XmWrite(song, &layout);
    std::size_t start = layout.SampleData[0][0];
    // Nine points need 16 table bytes and 5 code bytes, the last code being unused.
    ASSERT_EQ(whole.size(), start + 16 + 5);
    struct Case {
        std::size_t Stored;  // bytes of the table and codes left
        uint32_t Length;
    } cases[] = {{21, 9}, {20, 8}, {17, 2}, {16, 0}, {15, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        ASSERT_TRUE(Load(std::vector<uint8_t>(whole.begin(), whole.begin() + start + c.Stored)));
        const ZSS_Sample* r = Module->Instruments[0]->Samples[0];
        ASSERT_EQ(r->Length, c.Length);
        // The loop end shrinks with the sample, and the loop flag disappears once no point is
        // left.
        EXPECT_EQ(r->LoopEnd, c.Length);
        EXPECT_EQ(r->Flags, c.Length ? ZSS_SMP_LOOP : 0);
        for (uint32_t i = 0; i < r->Length; ++i) EXPECT_EQ(r->Data[i], i + 1);
        ZSS_FreeModule(Module);
    }
}

TEST_F(XmLoader, MoreThanThirtyTwoChannelsLoad) {
    XmSong song = SmallSong();
    song.Channels = 64;
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->ChannelCount, 64);
    // The two written patterns take indexes 0 and 1, so the extra one is at 2. Its size follows
    // the channel count: 64 rows of 64 channels.
    ExpectEmpty(Module->Patterns[2], 64, 64);
}

TEST_F(XmLoader, SampleDataCutByTheEndOfTheFileIsKeptAsFarAsItGoes) {
    XmSong song = SmallSong();
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(song, &layout);
    // The last sample: 16-bit, 8 bytes, ping-pong loop over all of them. Cut it after 5 bytes.
    std::size_t start = layout.SampleData[1][1];
    image.resize(start + 5);
    ASSERT_TRUE(Load(image));
    const ZSS_Sample* s = Module->Instruments[1]->Samples[1];
    // Of the five bytes left four are kept, as a 16-bit sample that was cut must end on a whole
    // word.
    EXPECT_EQ(s->Length, 4u);
    EXPECT_EQ(s->LoopStart, 0u);
    // The loop covered all 8 bytes and is clamped to the 4 that remain, so it stays a valid loop
    // and keeps both its flags.
    EXPECT_EQ(s->LoopEnd, 4u);
    EXPECT_EQ(s->Flags, ZSS_SMP_16BIT | ZSS_SMP_LOOP | ZSS_SMP_PINGPONG);
    int16_t w[2];
    std::memcpy(w, s->Data, 4);
    EXPECT_EQ(w[0], 1000);
    EXPECT_EQ(w[1], -1000);

    // With nothing of it left the sample is empty.
    ZSS_FreeModule(Module);
    // The sample header lies before the cut and is still complete. The sample therefore exists and
    // stays marked as 16-bit, while its loop flags go because no byte is left to loop over.
    image.resize(start);
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Length, 0u);
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Data, nullptr);
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Flags, ZSS_SMP_16BIT);
}

TEST_F(XmLoader, PatternDataCutByTheEndOfTheFileIsKeptAsFarAsItGoes) {
    XmSong song = SmallSong();
    // Without instruments the second pattern ends the image, so the cut falls into its data.
    song.Instruments.clear();
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(song, &layout);
    // Nine bytes are the complete pattern header, so the row count of 8 is known, and three bytes
    // of data remain. DataSize, not the row count, tells how far the cells can be read.
    image.resize(layout.PatternHeaders[1] + 9 + 3);
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(Module->Patterns[1]->RowCount, 8);
    EXPECT_EQ(Module->Patterns[1]->DataSize, 3u);
}
