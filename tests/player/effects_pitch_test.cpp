// The pitch effects: portamento, tone portamento, arpeggio, fine and extra fine slides, glissando
// and set finetune, tick by tick against the values FT2 gives.
#include "player_fixture.h"

using PitchEffects = PlayerTest;

TEST_F(PitchEffects, PortamentoRemembersItsSpeedAndSlidesFromTheSecondTick) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x04}},
                   {1, 0, EffectCell(fx::PortaUp, 0x00)},
                   {2, 0, EffectCell(fx::PortaDown, 0x02)}}));
    Step();
    EXPECT_EQ(Channel(0).Period, 4608);
    Step(5);
    EXPECT_EQ(Channel(0).Period, 4608 - 5 * 16);
    Step();
    EXPECT_EQ(Channel(0).Period, 4528);  // 100 keeps speed 4, not on the first tick
    for (int t = 1; t <= 5; ++t) {
        Step();
        EXPECT_EQ(Channel(0).Period, 4528 - 16 * t);
        EXPECT_EQ(Voice(0).Period, 4528u - 16 * t);
    }
    Step(6);
    EXPECT_EQ(Channel(0).Period, 4448 + 5 * 8);
}

TEST_F(PitchEffects, PortamentoStopsAtTheEndsOfThePeriodRange) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0xFF}},
                   {1, 0, EffectCell(fx::PortaDown, 0xFF)}}));
    Step();
    Channel(0).Period = 1500;
    Step(5);
    EXPECT_EQ(Channel(0).Period, 0);
    Step();
    Channel(0).Period = 64000;
    Step(5);
    EXPECT_EQ(Channel(0).Period, 65535);
}

TEST_F(PitchEffects, TonePortamentoStopsExactlyOnItsTarget) {
    struct Case {
        uint8_t Note, Speed;
        std::vector<int> Periods;  // ticks 1..5 of the sliding row
    };
    const Case cases[] = {
        {note::Cs4, 5, {4588, 4568, 4548, 4544, 4544}},          // down to a higher note
        {note::B3, 15, {4668, 4672, 4672, 4672, 4672}},          // up to a lower note
        {note::KeyOff, 5, {4608, 4608, 4608, 4608, 4608}},  // no target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Note));
        Play(SongWith({{0, 0, {note::C4, 1}}, {1, 0, {c.Note, 0, vol::Empty, fx::TonePorta, c.Speed}}}));
        Step(7);
        EXPECT_EQ(Channel(0).Period, 4608);
        for (int t = 0; t < 5; ++t) {
            Step();
            EXPECT_EQ(Channel(0).Period, c.Periods[t]) << "tick " << t + 1;
        }
        EndPlay();
    }
}

TEST_F(PitchEffects, TonePortamentoWithVolumeSlideSlidesToItsNote) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::TonePorta, 0x10}},
                   {1, 0, {note::C4, 1}},
                   {2, 0, {note::C5, 1, vol::Empty, fx::TonePortaVolumeSlide, 0x02}}}));
    Step(12);
    Step();
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);  // held, as in FT2
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Channel(0).TonePortaTarget, 3840);
    Step();
    EXPECT_EQ(Channel(0).Period, 4608 - 64);  // speed 16 kept from the first row
    EXPECT_EQ(Channel(0).Volume, 46);
}

TEST_F(PitchEffects, ArpeggioCountsItsStepsFromTheRowsEnd) {
    // Speed 6: 6 - tick gives 5, 4, 3, 2, 1 on ticks 1..5, so y, x, base, y, x.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Arpeggio, 0x37}}}));
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4160, 4416, 4608, 4160, 4416}));
    EndPlay();
    // Speed 4: 3, 2, 1 give base, y, x.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Arpeggio, 0x37}}}, 4));
    EXPECT_EQ(RowPeriods(4), (std::vector<int>{4608, 4608, 4160, 4416}));
}

TEST_F(PitchEffects, ArpeggioClampsItsNotesAtTheTopOfFt2sTable) {
    // Speed 6 plays y, x, base, y, x on ticks 1..5. FT2 plays every arpeggio note from its index
    // 1550 on at index 1551 (period 1540), and looks the row's note up no higher than B-7: a note
    // above it (D-8 through a relative note of +12) arpeggiates down to that clamp.
    struct Case {
        uint8_t Note;
        int8_t RelativeNote;
        uint8_t Param;
        std::vector<int> Periods;
    };
    const Case cases[] = {
        {note::A7, 0, 0x23, {1728, 1540, 1600, 1728, 1540, 1600}},   // +2 stays 1600, +3 clamps
        {note::As7, 0, 0x02, {1664, 1540, 1664, 1664, 1540, 1664}},  // + 0 is the note itself
        {note::D7, 12, 0x11, {1408, 1540, 1540, 1408, 1540, 1540}},  // D-8 above the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Note));
        XmSong song = SongWith({{0, 0, {c.Note, 1, vol::Empty, fx::Arpeggio, c.Param}}});
        song.Instruments[0].Samples[0].RelativeNote = c.RelativeNote;
        Play(song);
        EXPECT_EQ(RowPeriods(), c.Periods);
        EndPlay();
    }
}

TEST_F(PitchEffects, FineAndExtraFineSlidesActOnceOnTheFirstTickAndRemember) {
    struct Case {
        XmCell First, Again;
        int Step;
    };
    const Case cases[] = {
        {{note::C4, 1, vol::Empty, fx::FinePortaUp, 2}, EffectCell(fx::FinePortaUp, 0), -8},
        {{note::C4, 1, vol::Empty, fx::FinePortaDown, 3}, EffectCell(fx::FinePortaDown, 0), +12},
        {{note::C4, 1, vol::Empty, fx::ExtraFinePorta, 0x13}, EffectCell(fx::ExtraFinePorta, 0x10), -3},
        {{note::C4, 1, vol::Empty, fx::ExtraFinePorta, 0x25}, EffectCell(fx::ExtraFinePorta, 0x20), +5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        Play(SongWith({{0, 0, c.First}, {1, 0, c.Again}}));
        EXPECT_EQ(RowPeriods(), std::vector<int>(6, 4608 + c.Step));
        EXPECT_EQ(RowPeriods(), std::vector<int>(6, 4608 + 2 * c.Step));
        EndPlay();
    }
}

TEST_F(PitchEffects, GlissandoMovesTheVoiceInSemitones) {
    // 303: 12 units a tick; the voice takes the nearest semitone.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Glissando, 1}},
                   {1, 0, {note::B3, 0, vol::Empty, fx::TonePorta, 0x03}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4608, 4608, 4672, 4672, 4672}));
    EXPECT_EQ(Channel(0).Period, 4668);
    EndPlay();
    // Slides still smooth without it.
    Play(SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::B3, 0, vol::Empty, fx::TonePorta, 0x03}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4620, 4632, 4644, 4656, 4668}));
}

TEST_F(PitchEffects, SetFinetuneRetunesTheRowsNoteOnly) {
    const std::pair<uint8_t, int> cases[] = {{0xF, 4608 - 56}, {0x0, 4608 + 64}, {0x8, 4608}};
    for (auto [param, period] : cases) {
        SCOPED_TRACE(int(param));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetFinetune, param}}, {1, 0, {note::C4, 1}}}));
        Step();
        EXPECT_EQ(Channel(0).Period, period);
        EXPECT_EQ(Voice(0).Period, static_cast<uint32_t>(period));
        Step(6);
        EXPECT_EQ(Channel(0).Period, 4608);
        EndPlay();
    }
}

TEST_F(PitchEffects, SetFinetuneLeavesANoteHeldBackByTheVolumeColumnsTonePortamento) {
    // C-4, then D-4 with 0xF1 and E5F: FT2 starts no note, so E5F retunes nothing, and the slide
    // goes 64 a tick to D-4 with the sample's own finetune.
    Play(SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 1), fx::SetFinetune, 0xF}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4544, 4480, 4480, 4480, 4480}));
    EXPECT_EQ(Channel(0).Period, 4480);
}
