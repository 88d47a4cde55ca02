// Cells into note starts, key offs, volume and panning, and the effect index of each cell.
#include "player_fixture.h"

using RowProcessing = PlayerTest;

TEST_F(RowProcessing, CellsDecodeIntoEffectIndices) {
    struct Case {
        uint8_t Effect, Param, Index, StoredParam;
    };
    const Case cases[] = {
        {0x00, 0x00, ZSS_NO_EFFECT, 0},  // nothing at all
        {0x00, 0x37, 0, 0x37},           // arpeggio: an index without action
        {0x0E, 0xC3, 48, 3},             // EC3
        {0x0E, 0x00, 36, 0},             // E00 is a command, not an empty cell
        {0x23, 0x01, 35, 1},             // Z
        {0x24, 0x01, ZSS_NO_EFFECT, 0},  // past Z: would alias E0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Effect) << "/" << int(c.Param));
        Play(SongWith({{0, 1, {0, 0, 0, c.Effect, c.Param}}}));
        Step();
        EXPECT_EQ(Channel(1).Effect, c.Index);
        if (c.Index != ZSS_NO_EFFECT) {
            EXPECT_EQ(RowBuffer[0][1].Param, c.StoredParam);
        }
        ASSERT_TRUE(ZSS_StopModulePlay());
        ASSERT_TRUE(ZSS_DoneModulePlay());
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(RowProcessing, NoteWithInstrumentStartsWithTheSampleDefaults) {
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}}));
    Step();
    EXPECT_EQ(Channel(0).Note, 49);
    EXPECT_EQ(Channel(0).Instrument, 1);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Channel(0).Volume, 48);
    EXPECT_EQ(Channel(0).Panning, 100);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Voice(0).Period, 4608u);
    EXPECT_EQ(Voice(0).Volume, 48);
    EXPECT_EQ(Voice(0).Panning, 100);
}

TEST_F(RowProcessing, InstrumentWithoutNoteRestoresTheDefaultsOfThePlayingSample) {
    XmSong song = SongWith({{0, 0, {49, 1, 0x20, 0, 0}},   // volume 16
                            {1, 0, {0, 0, 0xC0, 0, 0}},    // panning 0
                            {2, 0, {0, 2, 0, 0, 0}}});
    song.Instruments.push_back(PlainInstrument(20, 200));
    Play(song);
    Step(2 * 6);
    EXPECT_EQ(Channel(0).Volume, 16);
    EXPECT_EQ(Channel(0).Panning, 0);
    Step();
    EXPECT_EQ(Channel(0).Instrument, 1);
    EXPECT_EQ(Channel(0).Volume, 48);
    EXPECT_EQ(Channel(0).Panning, 100);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Voice(0).Volume, 48);
    EXPECT_EQ(Voice(0).Panning, 100);
}

TEST_F(RowProcessing, NoteWithoutAnyInstrumentOnlyResetsTheEnvelopes) {
    Play(SongWith({{0, 1, {49, 0, 0, 0, 0}}}));
    ZSS_VoiceTable[1].EnvelopeVolume = 5;
    Step();
    EXPECT_EQ(Channel(1).Note, 49);
    EXPECT_EQ(Channel(1).Instrument, 0);
    EXPECT_EQ(Voice(1).EnvelopeVolume, 64);
    EXPECT_EQ(Voice(1).Sample, nullptr);
    EXPECT_FALSE(Voice(1).Flags & ZSS_VF_ACTIVE);
}

TEST_F(RowProcessing, KeyOffAndNote96KeepThePeriod) {
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {96, 0, 0, 0, 0}}, {2, 0, {XM_KEY_OFF, 0, 0, 0, 0}}}));
    Step(6);
    ZSS_VoiceTable[0].EnvelopeVolume = 5;
    Step();
    EXPECT_EQ(Channel(0).Note, 96);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    Step(6);
    EXPECT_EQ(Channel(0).Note, XM_KEY_OFF);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_STOP);  // no volume envelope: the note ends
}

TEST_F(RowProcessing, TonePortamentoHoldsTheNoteBack) {
    const XmCell holders[] = {{61, 1, 0x20, 0x03, 0x00}, {61, 1, 0xF5, 0, 0}};
    for (const XmCell& cell : holders) {
        SCOPED_TRACE(int(cell.Volume));
        Play(SongWith({{0, 0, {49, 1, 0x30, 0, 0}}, {1, 0, cell}}));
        Step(6);
        ZSS_VoiceTable[0].EnvelopeVolume = 5;
        Step();
        EXPECT_EQ(Channel(0).Period, 4608);
        EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
        EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
        EXPECT_EQ(Channel(0).Volume, cell.Volume == 0x20 ? 16 : 48);
        EXPECT_EQ(Channel(0).Note, 61);
        ASSERT_TRUE(ZSS_StopModulePlay());
        ASSERT_TRUE(ZSS_DoneModulePlay());
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(RowProcessing, VolumeColumnSetsVolumeAfterTheNoteStart) {
    const std::pair<uint8_t, int> cases[] = {
        {0x10, 0}, {0x50, 64}, {0x30, 32},
        {0x55, 48},  // a command without action counts as an empty column
        {0x05, 48},  // below 0x10 means nothing, rather than a negative volume
        {0x00, 48},
    };
    for (auto [byte, volume] : cases) {
        SCOPED_TRACE(int(byte));
        Play(SongWith({{0, 0, {49, 1, byte, 0, 0}}}));
        Step();
        EXPECT_EQ(Channel(0).Volume, volume);
        EXPECT_EQ(Voice(0).Volume, volume);
        ASSERT_TRUE(ZSS_StopModulePlay());
        ASSERT_TRUE(ZSS_DoneModulePlay());
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(RowProcessing, AChangeOfEffectReturnsTheVoiceToItsBasePeriod) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x04, 0x8F}}, {1, 0, {0, 0, 0, 0x04, 0x00}}, {2, 0, {0, 0, 0, 0, 0}}}));
    Step(6);
    EXPECT_NE(Voice(0).Period, 4608u);
    Step();  // vibrato goes on: no snap back, the wave continues at position 192
    EXPECT_EQ(Voice(0).Period, 4608u + 29);
    Step(5);
    EXPECT_NE(Voice(0).Period, 4608u);
    Step();
    EXPECT_EQ(Voice(0).Period, 4608u);
    EXPECT_EQ(Channel(0).Period, 4608);
}
