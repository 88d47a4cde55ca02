// The XM loader on small written fixtures: what each field becomes, and the rules it applies.
#include <cstring>

#include "module_fixtures.h"

using XmLoader = ModuleTest;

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        XmSong song = SmallSong();
        song.IdText = c.Id;
        EXPECT_EQ(Load(XmWrite(song)), c.Loads);
        EXPECT_EQ(Module != nullptr, c.Loads);
        if (Module) ZSS_FreeModule(Module);
    }
}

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

TEST_F(XmLoader, NameKeepsTrailingBlanks) {
    XmSong song = SmallSong();
    song.Name = "blanks              ";
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->Name.View(), "blanks              ");
}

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
    EXPECT_EQ(std::vector<uint8_t>(Module->Orders, Module->Orders + 7), (std::vector<uint8_t>{0, 5, 5, 4, 0, 0, 9}));
    ExpectEmpty(Module->Patterns[5], 64, 2);
}

TEST_F(XmLoader, InstrumentFields) {
    ASSERT_TRUE(Load(XmWrite(SmallSong())));
    const ZSS_Instrument* a = Module->Instruments[0];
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
    EXPECT_EQ(b->KeyMap[47], 0);
    EXPECT_EQ(b->KeyMap[48], 1);
    EXPECT_EQ(b->SampleCount, 2);
}

TEST_F(XmLoader, SampleDataIsDeltaDecoded) {
    XmSong song = SmallSong();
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
    EXPECT_EQ(s16->Data[6], 7);
    // The writer's own coding round-trips through the loader.
    const ZSS_Sample* coded = Module->Instruments[1]->Samples[1];
    std::memcpy(w, coded->Data, 6);
    EXPECT_EQ(w[1], -1000);
    EXPECT_EQ(w[2], 2000);
}

TEST_F(XmLoader, SampleHeaderFieldsAndTheLoopRule) {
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
        EXPECT_EQ(r->DeviceData, 0u);
        EXPECT_EQ(Bytes(r->Name, 22), Bytes("named sample", 12) + std::string(10, '\0'));
        ZSS_FreeModule(Module);
    }
}

TEST_F(XmLoader, SampleHeadersAreFortyBytesWhateverTheFieldSays) {
    XmSong song = SmallSong();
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
    EXPECT_EQ(Bytes(Module->Instruments[1]->Name, 4), "lead");
    EXPECT_EQ(Module->Instruments[2]->Samples[1]->Length, 8u);
}

TEST_F(XmLoader, EnvelopesAreMadeSafeToWalk) {
    XmSong song = SmallSong();
    XmEnvelope& v = song.Instruments[0].VolumeEnvelope;
    v.Points = {{0, 64}, {4, 32}, {4, 16}, {9, 0}};
    v.PointCountField = 40;
    v.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    v.LoopStartPoint = 1;
    v.LoopEndPoint = 2;
    XmEnvelope& p = song.Instruments[0].PanningEnvelope;
    p.PointCountField = 0;
    p.Flags = ZSS_ENV_ON | ZSS_ENV_SUSTAIN;
    XmEnvelope& later = song.Instruments[1].VolumeEnvelope;
    later.Points = {{0, 64}, {4, 32}};
    later.Flags = ZSS_ENV_ON | ZSS_ENV_LOOP;
    later.LoopStartPoint = 5;
    later.LoopEndPoint = 1;
    ASSERT_TRUE(Load(XmWrite(song)));
    const ZSS_Envelope& rv = Module->Instruments[0]->VolumeEnvelope;
    EXPECT_EQ(rv.PointCount, 12);
    EXPECT_EQ(rv.Flags, ZSS_ENV_ON | ZSS_ENV_LOOP);
    // No two neighbouring points of the walk share a tick (the walk divides by the distance).
    for (int i = 1; i < rv.PointCount; ++i) EXPECT_NE(rv.Points[i].Tick, rv.Points[i - 1].Tick) << i;
    EXPECT_EQ(rv.Points[2].Tick, 5);
    EXPECT_EQ(rv.Points[3].Tick, 9);
    const ZSS_Envelope& rp = Module->Instruments[0]->PanningEnvelope;
    EXPECT_EQ(rp.PointCount, 0);
    EXPECT_EQ(rp.Flags & ZSS_ENV_ON, 0);
    EXPECT_EQ(Module->Instruments[1]->VolumeEnvelope.Flags, ZSS_ENV_ON);
}

TEST_F(XmLoader, CountsBeyondTheTablesAreRefused) {
    struct Case {
        const char* What;
        void (*Damage)(XmSong&);
        bool Loads;
    } cases[] = {
        {"254 patterns", [](XmSong& s) { s.Patterns.resize(254, XmEmptyPattern(1, 2)); }, true},
        {"255 patterns", [](XmSong& s) { s.Patterns.resize(255, XmEmptyPattern(1, 2)); }, false},
        {"128 instruments", [](XmSong& s) { s.Instruments.resize(128); }, true},
        {"129 instruments", [](XmSong& s) { s.Instruments.resize(129); }, false},
        {"16 samples", [](XmSong& s) { s.Instruments[0].Samples.resize(16); }, true},
        {"17 samples", [](XmSong& s) { s.Instruments[0].Samples.resize(17); }, false},
        {"song length 256", [](XmSong& s) { s.SongLengthField = 256; }, true},
        {"song length 257", [](XmSong& s) { s.SongLengthField = 257; }, false},
        {"song length 0", [](XmSong& s) { s.SongLengthField = 0; }, true},
        {"128 channels", [](XmSong& s) { s.Channels = 128; }, true},
        {"129 channels", [](XmSong& s) { s.Channels = 129; }, false},
        {"0 channels", [](XmSong& s) { s.Channels = 0; }, false},
        {"256 rows", [](XmSong& s) { s.Patterns[1] = XmEmptyPattern(256, 2); }, true},
        {"257 rows", [](XmSong& s) { s.Patterns[1] = XmEmptyPattern(257, 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        XmSong song = SmallSong();
        c.Damage(song);
        EXPECT_EQ(Load(XmWrite(song)), c.Loads);
        EXPECT_EQ(ZSS_IsModule(Module), c.Loads);
        if (Module) ZSS_FreeModule(Module);
    }
}

TEST_F(XmLoader, MoreThanThirtyTwoChannelsLoad) {
    XmSong song = SmallSong();
    song.Channels = 64;
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(Module->ChannelCount, 64);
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
    EXPECT_EQ(s->Length, 4u);
    EXPECT_EQ(s->LoopStart, 0u);
    EXPECT_EQ(s->LoopEnd, 4u);
    EXPECT_EQ(s->Flags, ZSS_SMP_16BIT | ZSS_SMP_LOOP | ZSS_SMP_PINGPONG);
    int16_t w[2];
    std::memcpy(w, s->Data, 4);
    EXPECT_EQ(w[0], 1000);
    EXPECT_EQ(w[1], -1000);

    // With nothing of it left the sample is empty.
    ZSS_FreeModule(Module);
    image.resize(start);
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Length, 0u);
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Data, nullptr);
    EXPECT_EQ(Module->Instruments[1]->Samples[1]->Flags, ZSS_SMP_16BIT);
}

TEST_F(XmLoader, PatternDataCutByTheEndOfTheFileIsKeptAsFarAsItGoes) {
    XmSong song = SmallSong();
    song.Instruments.clear();
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(song, &layout);
    image.resize(layout.PatternHeaders[1] + 9 + 3);
    ASSERT_TRUE(Load(image));
    EXPECT_EQ(Module->Patterns[1]->RowCount, 8);
    EXPECT_EQ(Module->Patterns[1]->DataSize, 3u);
}
