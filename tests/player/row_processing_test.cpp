// Cells into note starts, key offs, volume and panning, the effect index of each cell, and the
// tables the indices dispatch through.
#include "core/engine.h"
#include "player_fixture.h"

using RowProcessing = PlayerTest;

TEST_F(RowProcessing, EveryTableEntryHasBothHandlers) {
    // A command with nothing to do on some ticks still needs a handler there, so neither entry may
    // be null.
    for (const ZSS_CommandHandlers& h : ZSS_EffectTable) {
        EXPECT_NE(h.FirstTick, nullptr);
        EXPECT_NE(h.OtherTicks, nullptr);
    }
    for (const ZSS_CommandHandlers& h : ZSS_VolumeCommandTable) {
        EXPECT_NE(h.FirstTick, nullptr);
        EXPECT_NE(h.OtherTicks, nullptr);
    }
}

TEST_F(RowProcessing, CellsDecodeIntoEffectIndices) {
    // The effect bytes as a file stores them, raw: the decoder's input.
    struct Case {
        // Index is the effect number the player works with. For effect E the high digit of the
        // parameter selects the command and just the low digit is stored, so 0x0E with 0xC3
        // becomes the note cut with parameter 3.
        uint8_t Effect, Param, Index, StoredParam;
    };
    const Case cases[] = {
        {0x00, 0x00, fx::None, 0},           // nothing at all
        {0x00, 0x37, fx::Arpeggio, 0x37},    // arpeggio: an index without action
        {0x0E, 0xC3, fx::NoteCut, 3},        // EC3
        {0x0E, 0x00, fx::AmigaFilter, 0},    // E00 is a command, not an empty cell
        {0x23, 0x01, fx::LastFileEffect, 1}, // Z
        {0x24, 0x01, fx::None, 0},           // past Z: would alias E0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Effect) << "/" << int(c.Param));
        Play(SongWith({{0, 1, {note::None, 0, vol::Empty, c.Effect, c.Param}}}));
        Step();
        EXPECT_EQ(Channel(1).Effect, c.Index);
        // Where the cell decodes to no effect, the stored parameter has no meaning and is not
        // compared.
        if (c.Index != fx::None) {
            EXPECT_EQ(ZSS_Player().RowBuffer[0][1].Param, c.StoredParam);
        }
        EndPlay();
    }
}

TEST_F(RowProcessing, NoteWithInstrumentStartsWithTheSampleDefaults) {
    Play(SongWith({{0, 0, {note::C4, 1}}}));
    Step();
    EXPECT_EQ(Channel(0).Note, note::C4);
    EXPECT_EQ(Channel(0).Instrument, 1);
    // A semitone is 64 period units: C-4 is note 49, so its period is 7680 - 48 * 64 = 4608.
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Channel(0).Volume, 48);
    EXPECT_EQ(Channel(0).Panning, 100);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Voice(0).Period, 4608u);
    EXPECT_EQ(Voice(0).Volume, 48);
    EXPECT_EQ(Voice(0).Panning, 100);
}

TEST_F(RowProcessing, InstrumentWithoutNoteRestoresTheDefaultsOfThePlayingSample) {
    XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Volume(16)}},
                            {1, 0, VolumeCell(vol::Byte(vol::SetPanning, 0))},
                            {2, 0, {note::None, 2}}});
    // The second instrument has other defaults, 20 and 200, so that taking them by mistake would
    // show.
    song.Instruments.push_back(PlainInstrument(20, 200));
    Play(song);
    // Two rows of six ticks bring the volume column's 16 and the panning of 0 into force, both
    // away from the defaults.
    Step(2 * 6);
    EXPECT_EQ(Channel(0).Volume, 16);
    EXPECT_EQ(Channel(0).Panning, 0);
    Step();
    // An instrument number without a note does not switch instruments: instrument 1 stays, its
    // sample's defaults 48 and 100 return, and the voice is not started again.
    EXPECT_EQ(Channel(0).Instrument, 1);
    EXPECT_EQ(Channel(0).Volume, 48);
    EXPECT_EQ(Channel(0).Panning, 100);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Voice(0).Volume, 48);
    EXPECT_EQ(Voice(0).Panning, 100);
}

TEST_F(RowProcessing, NoteWithoutAnyInstrumentOnlyResetsTheEnvelopes) {
    Play(SongWith({{0, 1, {note::C4}}}));
    // The value goes into the live voice table, since Voice() gives the copy recorded after the
    // last tick and a change there would not reach the player.
    ZSS_Voices().Table[1].EnvelopeVolume = 5;
    Step();
    EXPECT_EQ(Channel(1).Note, note::C4);
    EXPECT_EQ(Channel(1).Instrument, 0);
    EXPECT_EQ(Voice(1).EnvelopeVolume, 64);
    EXPECT_EQ(Voice(1).Sample, nullptr);
    EXPECT_FALSE(Voice(1).Flags & ZSS_VF_ACTIVE);
}

TEST_F(RowProcessing, KeyOffAndNote96KeepThePeriod) {
    Play(SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::B7}}, {2, 0, {note::KeyOff}}}));
    Step(6);
    ZSS_Voices().Table[0].EnvelopeVolume = 5;
    Step();
    // Note 96 is recorded and resets the envelope, but the channel keeps its period and the voice
    // does not start.
    EXPECT_EQ(Channel(0).Note, note::B7);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    // Five ticks finish row 1 and the sixth is tick 0 of the key-off row.
    Step(6);
    EXPECT_EQ(Channel(0).Note, note::KeyOff);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_STOP);  // no volume envelope: the note ends
}

TEST_F(RowProcessing, TonePortamentoHoldsTheNoteBack) {
    // The same note is held back once by the main effect and once by the volume column. Both cells
    // name instrument 1, so the sample's defaults come back.
    const XmCell holders[] = {{note::C5, 1, vol::Volume(16), fx::TonePorta, 0x00},
                              {note::C5, 1, vol::Byte(vol::TonePorta, 5)}};
    for (const XmCell& cell : holders) {
        SCOPED_TRACE(int(cell.Volume));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Volume(32)}}, {1, 0, cell}}));
        Step(6);
        ZSS_Voices().Table[0].EnvelopeVolume = 5;
        Step();
        // The first tick does not slide yet, so the old note's period still stands while Channel
        // already names the new note.
        EXPECT_EQ(Channel(0).Period, 4608);
        EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
        EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
        // The defaults first lift the volume from 32 to 48, then the volume column has the last
        // word: 16 in the first cell, while the second holds a command there and leaves 48.
        EXPECT_EQ(Channel(0).Volume, cell.Volume == vol::Volume(16) ? 16 : 48);
        EXPECT_EQ(Channel(0).Note, note::C5);
        EndPlay();
    }
}

TEST_F(RowProcessing, VolumeColumnSetsVolumeAfterTheNoteStart) {
    // The note start sets the sample's 48 first, so 48 here means that the column changed nothing.
    // Volume 0 is a real setting and must not be taken for an empty column.
    const std::pair<uint8_t, int> cases[] = {
        {vol::Volume(0), 0}, {vol::Volume(64), 64}, {vol::Volume(32), 32},
        {vol::Byte(vol::Inert, 5), 48},  // a command without action counts as an empty column
        {0x05, 48},                      // below 0x10 means nothing, rather than a negative volume
        {vol::Empty, 48},
    };
    for (auto [byte, volume] : cases) {
        SCOPED_TRACE(int(byte));
        Play(SongWith({{0, 0, {note::C4, 1, byte}}}));
        Step();
        EXPECT_EQ(Channel(0).Volume, volume);
        EXPECT_EQ(Voice(0).Volume, volume);
        EndPlay();
    }
}

TEST_F(RowProcessing, AChangeOfEffectReturnsTheVoiceToItsBasePeriod) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                   {1, 0, EffectCell(fx::Vibrato, 0x00)},
                   {2, 0, {}}}));
    Step(6);
    // Speed 8 moves the wave by 32 positions a tick, so tick 5 stands at 160, away from the
    // middle.
    EXPECT_NE(Voice(0).Period, 4608u);
    Step();  // vibrato goes on: no snap back, the wave continues at position 192
    EXPECT_EQ(Voice(0).Period, 4608u + 29);
    Step(5);
    EXPECT_NE(Voice(0).Period, 4608u);
    Step();
    // With the effect gone, the voice returns to the channel's period, which vibrato never
    // changed.
    EXPECT_EQ(Voice(0).Period, 4608u);
    EXPECT_EQ(Channel(0).Period, 4608);
}
