// The effects that follow FastTracker 2: each checked tick by tick against the values FT2 gives.
#include "player_fixture.h"

using Ft2Effects = PlayerTest;

static void Restart(ZSS_Module*& module) {
    ASSERT_TRUE(ZSS_StopModulePlay());
    ASSERT_TRUE(ZSS_DoneModulePlay());
    ASSERT_TRUE(ZSS_FreeModule(module));
}

// Voice periods of the ticks of one row of speed 6 after Step() has played its first tick.
static std::vector<int> RowPeriods(PlayerTest& t, int ticks = 6) {
    std::vector<int> periods;
    for (int i = 0; i < ticks; ++i) {
        t.Step();
        periods.push_back(static_cast<int>(t.Voice(0).Period));
    }
    return periods;
}

TEST_F(Ft2Effects, ArpeggioCountsItsStepsFromTheRowsEnd) {
    // Speed 6: 6 - tick gives 5, 4, 3, 2, 1 on ticks 1..5, so y, x, base, y, x.
    Play(SongWith({{0, 0, {49, 1, 0, 0x00, 0x37}}}));
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4160, 4416, 4608, 4160, 4416}));
    Restart(Module);
    // Speed 4: 3, 2, 1 give base, y, x.
    Play(SongWith({{0, 0, {49, 1, 0, 0x00, 0x37}}}, 4));
    EXPECT_EQ(RowPeriods(*this, 4), (std::vector<int>{4608, 4608, 4160, 4416}));
}

TEST_F(Ft2Effects, ArpeggioClampsItsNotesAtTheTopOfFt2sTable) {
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
        {94, 0, 0x23, {1728, 1540, 1600, 1728, 1540, 1600}},  // +2 stays 1600, +3 clamps
        {95, 0, 0x02, {1664, 1540, 1664, 1664, 1540, 1664}},  // A#7: + 0 is the note itself
        {87, 12, 0x11, {1408, 1540, 1540, 1408, 1540, 1540}},  // D-8 above the table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Note));
        XmSong song = SongWith({{0, 0, {c.Note, 1, 0, 0x00, c.Param}}});
        song.Instruments[0].Samples[0].RelativeNote = c.RelativeNote;
        Play(song);
        EXPECT_EQ(RowPeriods(*this), c.Periods);
        Restart(Module);
    }
}

TEST_F(Ft2Effects, FineAndExtraFineSlidesActOnceOnTheFirstTickAndRemember) {
    struct Case {
        XmCell First, Again;
        int Step;
    };
    const Case cases[] = {
        {{49, 1, 0, 0x0E, 0x12}, {0, 0, 0, 0x0E, 0x10}, -8},  // E12, E10
        {{49, 1, 0, 0x0E, 0x23}, {0, 0, 0, 0x0E, 0x20}, +12},
        {{49, 1, 0, 0x21, 0x13}, {0, 0, 0, 0x21, 0x10}, -3},  // X13, X10
        {{49, 1, 0, 0x21, 0x25}, {0, 0, 0, 0x21, 0x20}, +5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Step);
        Play(SongWith({{0, 0, c.First}, {1, 0, c.Again}}));
        EXPECT_EQ(RowPeriods(*this), std::vector<int>(6, 4608 + c.Step));
        EXPECT_EQ(RowPeriods(*this), std::vector<int>(6, 4608 + 2 * c.Step));
        Restart(Module);
    }
}

TEST_F(Ft2Effects, GlissandoMovesTheVoiceInSemitones) {
    // 303: 12 units a tick; the voice takes the nearest semitone.
    Play(SongWith({{0, 0, {49, 1, 0, 0x0E, 0x31}}, {1, 0, {48, 0, 0, 0x03, 0x03}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4608, 4608, 4672, 4672, 4672}));
    EXPECT_EQ(Channel(0).Period, 4668);
    Restart(Module);
    // Slides still smooth without it.
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {48, 0, 0, 0x03, 0x03}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4620, 4632, 4644, 4656, 4668}));
}

TEST_F(Ft2Effects, VibratoWaveforms) {
    // 48F: speed 8, depth 15; positions 0, 32, ..., 160 on ticks 0..5.
    struct Case {
        uint8_t Control;
        std::vector<int> Periods;
    };
    const Case cases[] = {
        {0x40, {4608, 4587, 4579, 4587, 4608, 4629}},  // sine
        {0x41, {4608, 4601, 4593, 4586, 4637, 4630}},  // ramp down
        {0x42, {4579, 4579, 4579, 4579, 4637, 4637}},  // square
        {0x43, {4579, 4579, 4579, 4579, 4637, 4637}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Control));
        Play(SongWith({{0, 0, {49, 1, 0, 0x0E, c.Control}}, {1, 0, {0, 0, 0, 0x04, 0x8F}}}));
        Step(6);
        EXPECT_EQ(RowPeriods(*this), c.Periods);
        Restart(Module);
    }
}

TEST_F(Ft2Effects, VibratoControlFourKeepsTheWaveAcrossOtherEffects) {
    // Speed 8, depth 15 for one tick (position 0 -> 32), a row of no vibrato, then vibrato again.
    Play(SongWith({{0, 0, {49, 1, 0, 0x0E, 0x44}}, {1, 0, {0, 0, 0, 0x04, 0x8F}}, {2, 0, {0, 0, 0, 0, 0}},
                   {3, 0, {0, 0, 0, 0x04, 0x00}}},
                  1));
    Step(3);
    EXPECT_EQ(Voice(0).Period, 4608u);  // back to the base between
    Step();
    EXPECT_EQ(Voice(0).Period, 4608u - VibratoTable[32] * 15 / 128);
}

TEST_F(Ft2Effects, TremoloMovesOnlyWhatTheVoicePlays) {
    // 784: speed 8, depth 4, volume 48: positions 0, 32, 64, 96, 128 on ticks 1..5.
    Play(SongWith({{0, 0, {49, 1, 0, 0x07, 0x84}}}));
    std::vector<int> volumes;
    for (int i = 0; i < 6; ++i) {
        Step();
        volumes.push_back(Voice(0).Volume);
    }
    EXPECT_EQ(volumes, (std::vector<int>{48, 48, 59, 63, 59, 48}));
    EXPECT_EQ(Channel(0).Volume, 48);
    Step();
    EXPECT_EQ(Voice(0).Volume, 48);
}

TEST_F(Ft2Effects, TremoloGoesOnFromWhatItLastPlayedUnlessTheRowSetsAVolume) {
    // 744 from volume 48: positions 0, 16, 32, 48, 64 on ticks 1..5, so 63 last. FT2 keeps that on
    // the next tremolo row's first tick; a volume byte there plays the new volume instead.
    Play(SongWith({{0, 0, {49, 1, 0, 0x07, 0x44}}, {1, 0, {0, 0, 0, 0x07, 0x00}}, {2, 0, {0, 0, 0x30, 0x07, 0x00}}}));
    std::vector<int> volumes;
    for (int i = 0; i < 13; ++i) {
        Step();
        volumes.push_back(Voice(0).Volume);
    }
    EXPECT_EQ(volumes, (std::vector<int>{48, 48, 54, 59, 62, 63, 63, 62, 59, 54, 48, 42, 32}));
    EXPECT_EQ(Channel(0).Volume, 32);
}

TEST_F(Ft2Effects, GlobalVolumeReachesEveryChannelOnItsOwnTick) {
    // Channel 1 slides the global volume down by 4 a tick (H04) and then sets it (G20); channel 0
    // at volume 48, touched by nothing, is heard at the new global volume at once.
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {0, 1, {0, 0, 0, 0x11, 0x04}}, {1, 1, {0, 0, 0, 0x10, 0x20}}}));
    std::vector<int> volumes;
    for (int i = 0; i < 7; ++i) {
        Step();
        volumes.push_back(ZSS_VoiceTable[0].FinalVolume);  // as the device was handed it
    }
    EXPECT_EQ(volumes, (std::vector<int>{48, 45, 42, 39, 36, 33, 24}));
}

TEST_F(Ft2Effects, TremorSoundsXPlusOneTicksAndRestsYPlusOne) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x1D, 0x12}}, {1, 0, {0, 0, 0, 0x1D, 0x00}}}));
    std::vector<int> volumes;
    for (int i = 0; i < 12; ++i) {
        Step();
        volumes.push_back(Voice(0).Volume);
    }
    // The phase runs on into the next row: its first tick shows the channel volume.
    EXPECT_EQ(volumes, (std::vector<int>{48, 48, 48, 0, 0, 0, 48, 48, 48, 0, 0, 0}));
}

TEST_F(Ft2Effects, SetFinetuneRetunesTheRowsNoteOnly) {
    const std::pair<uint8_t, int> cases[] = {{0x5F, 4608 - 56}, {0x50, 4608 + 64}, {0x58, 4608}};
    for (auto [param, period] : cases) {
        SCOPED_TRACE(int(param));
        Play(SongWith({{0, 0, {49, 1, 0, 0x0E, param}}, {1, 0, {49, 1, 0, 0, 0}}}));
        Step();
        EXPECT_EQ(Channel(0).Period, period);
        EXPECT_EQ(Voice(0).Period, static_cast<uint32_t>(period));
        Step(6);
        EXPECT_EQ(Channel(0).Period, 4608);
        Restart(Module);
    }
}

TEST_F(Ft2Effects, SetFinetuneLeavesANoteHeldBackByTheVolumeColumnsTonePortamento) {
    // C-4, then D-4 with 0xF1 and E5F: FT2 starts no note, so E5F retunes nothing, and the slide
    // goes 64 a tick to D-4 with the sample's own finetune.
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {51, 0, 0xF1, 0x0E, 0x5F}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4544, 4480, 4480, 4480, 4480}));
    EXPECT_EQ(Channel(0).Period, 4480);
}

// Rows played, one per tick at speed 1.
static std::vector<std::pair<int, int>> PlayedRows(PlayerTest& t, int rows) {
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < rows; ++i) {
        t.Step();
        if (t.State().Tick == 0) seen.push_back({t.State().Order, t.State().Row - 1});
    }
    return seen;
}

TEST_F(Ft2Effects, PatternLoopRepeatsAndLeavesItsRowForTheNextPattern) {
    XmSong song = SongWith({{1, 0, {0, 0, 0, 0x0E, 0x60}}, {2, 0, {0, 0, 0, 0x0E, 0x62}}}, 1, 2, 4);
    song.Orders = {0, 0};
    Play(song);
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2},
                                                       {0, 3}, {1, 1}, {1, 2}, {1, 1}};
    EXPECT_EQ(PlayedRows(*this, 11), expected);
}

// A loop shares the break row with D and B: on one row, whichever of them ran last (the higher
// channel) decides the row where the next order starts.
TEST_F(Ft2Effects, PatternLoopAndBreakOnOneRowTakeTheLastRowWritten) {
    struct Case {
        const char* Name;
        RowCell Flow;  // on row 2, beside the loop's E62 on channel 1
        std::vector<std::pair<int, int>> Rows;
    };
    const Case cases[] = {
        {"break first", {2, 0, {0, 0, 0, 0x0D, 0x03}}, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}}},
        {"break last", {2, 2, {0, 0, 0, 0x0D, 0x03}}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 0}, {2, 1}}},
        {"jump first", {2, 0, {0, 0, 0, 0x0B, 0x02}}, {{0, 0}, {0, 1}, {0, 2}, {2, 1}, {2, 2}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{1, 1, {0, 0, 0, 0x0E, 0x60}}, {2, 1, {0, 0, 0, 0x0E, 0x62}}, c.Flow}, 1, 3, 4);
        song.Orders = {0, 0, 0};
        Play(song);
        EXPECT_EQ(PlayedRows(*this, 6), c.Rows);
        Restart(Module);
    }
}

TEST_F(Ft2Effects, PatternDelayRepeatsTheRowWithoutItsNotes) {
    Play(SongWith({{1, 0, {49, 1, 0, 0x0E, 0xE2}}}, 2));
    Step(2);
    std::vector<int> rows, starts;
    for (int i = 0; i < 8; ++i) {
        Step();
        rows.push_back(State().Row - 1);
        starts.push_back((Voice(0).Flags & ZSS_VF_START) ? 1 : 0);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(starts[0], 1);
    EXPECT_EQ(starts[2] + starts[4], 0);
}

// A delayed note with an instrument takes that sample's volume and panning on its own tick, and
// the volume column's set volume or set panning still overrides them; before it, the channel
// keeps what the first tick gave it with the sample then playing.
TEST_F(Ft2Effects, DelayedNoteGetsItsSamplesDefaults) {
    struct Case {
        const char* Name;
        XmCell Cell;
        std::vector<int> Volumes, Pannings;  // ticks 0..3 of row 1
    };
    const Case cases[] = {
        {"ED0", {49, 2, 0, 0x0E, 0xD0}, {20, 20, 20, 20}, {200, 200, 200, 200}},
        {"ED2", {49, 2, 0, 0x0E, 0xD2}, {48, 48, 20, 20}, {100, 100, 200, 200}},
        {"ED2 with set volume", {49, 2, 0x30, 0x0E, 0xD2}, {32, 32, 32, 32}, {100, 100, 200, 200}},
        {"ED2 with set panning", {49, 2, 0xC4, 0x0E, 0xD2}, {48, 48, 20, 20}, {68, 68, 68, 68}},
        {"ED2 without instrument", {49, 0, 0, 0x0E, 0xD2}, {30, 30, 30, 30}, {100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{0, 0, {49, 1, 0, 0x0C, 30}}, {1, 0, c.Cell}});
        song.Instruments.push_back(PlainInstrument(20, 200));
        Play(song);
        Step(6);
        std::vector<int> volumes, pannings;
        for (int t = 0; t < 4; ++t) {
            Step();
            volumes.push_back(Voice(0).Volume);
            pannings.push_back(Voice(0).Panning);
        }
        EXPECT_EQ(volumes, c.Volumes);
        EXPECT_EQ(pannings, c.Pannings);
        Restart(Module);
    }
}

// The repeats of a pattern delay count RowTick past the speed; a delay or cut of the speed or
// more must still never act there.
TEST_F(Ft2Effects, PatternDelayRepeatsDoNotReachADelayOfTheSpeed) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x0C, 30}}, {1, 0, {49, 1, 0, 0x0E, 0xD6}}, {1, 1, {0, 0, 0, 0x0E, 0xE1}},
                   {3, 0, {0, 0, 0, 0x0E, 0xC6}}, {3, 1, {0, 0, 0, 0x0E, 0xE1}}}));
    Step(6);
    for (int t = 0; t < 12; ++t) {
        Step();
        EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START) << "tick " << t;
    }
    Step(6 + 12);
    EXPECT_EQ(Channel(0).Volume, 48);  // row 1's default volume, not cut by EC6
}

// One instrument with a volume envelope (0, 64) to (10, 0) and sustain at point 0.
static XmSong EnvelopeSong(std::vector<RowCell> cells) {
    XmSong song = SongWith(std::move(cells));
    XmEnvelope& e = song.Instruments[0].VolumeEnvelope;
    e.Points = {{0, 64}, {10, 0}};
    e.SustainPoint = 0;
    e.Flags = 1 | 2;
    return song;
}

TEST_F(Ft2Effects, KeyOffAtTickX) {
    const std::pair<uint8_t, int> cases[] = {{0x03, 3}, {0x00, 0}, {0x07, -1}};
    for (auto [param, tick] : cases) {
        SCOPED_TRACE(int(param));
        Play(EnvelopeSong({{0, 0, {49, 1, 0, 0x14, param}}}));
        for (int t = 0; t < 6; ++t) {
            Step();
            EXPECT_EQ((Voice(0).Flags & ZSS_VF_RELEASED) != 0, tick >= 0 && t >= tick) << "tick " << t;
        }
        Restart(Module);
    }
}

TEST_F(Ft2Effects, SetEnvelopePositionShowsThatTicksValue) {
    Play(EnvelopeSong({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {0, 0, 0, 0x15, 0x05}}, {2, 0, {0, 0, 0, 0x15, 0x20}}}));
    Step(6);
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 32);
    Step(5);
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 0);  // past the last point
}

TEST_F(Ft2Effects, PanningSlideRemembersAndPrefersRight) {
    // Panning 100 from the instrument.
    Play(SongWith({{0, 0, {49, 1, 0, 0x19, 0x03}}, {1, 0, {0, 0, 0, 0x19, 0x00}}, {2, 0, {0, 0, 0, 0x19, 0x42}}}));
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 15);
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 30);
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 30 + 20);
    EXPECT_EQ(Voice(0).Panning, 90);
}

TEST_F(Ft2Effects, MultiRetriggerCountsAcrossRowsAndChangesTheVolume) {
    struct Case {
        uint8_t Param;
        int Volume;  // after the first restart, from 48
    };
    const Case cases[] = {{0x23, 46}, {0x53, 32}, {0x63, 33}, {0x73, 24}, {0x93, 49}, {0xE3, 64}, {0x83, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Param));
        Play(SongWith({{0, 0, {49, 1, 0, 0x1B, c.Param}}, {1, 0, {0, 0, 0, 0x1B, 0x00}}}));
        std::vector<int> restarts;
        for (int t = 0; t < 8; ++t) {
            Step();
            if (t > 0 && (Voice(0).Flags & ZSS_VF_START)) restarts.push_back(t);
            if (t == 3) {
                EXPECT_EQ(Channel(0).Volume, c.Volume);
            }
        }
        // Every third tick from the note; the count goes on into row 1 (ticks 6 and 7).
        EXPECT_EQ(restarts, (std::vector<int>{3, 6}));
        Restart(Module);
    }
}

TEST_F(Ft2Effects, MultiRetriggerAgainstTheVolumeColumn) {
    // Rows without a note after C-4 at volume 48 and R13 (restart every third tick, volume - 1):
    // an empty volume column lets the first tick count, so row 1's restarts fall on its ticks 0 and
    // 3; a volume byte there keeps the first tick from counting (restarts on ticks 1 and 4), and a
    // set volume or set panning in it is played again at each restart.
    struct Case {
        uint8_t VolumeByte;
        std::vector<int> Restarts;  // ticks of row 1
        int Volume, Panning;        // after them
    };
    const Case cases[] = {
        {0x00, {0, 3}, 45, 100},  // the sample's panning is 100
        {0x20, {1, 4}, 16, 100},
        {0xC4, {1, 4}, 45, 68},
        {0x65, {1, 4}, 20, 100},  // a slide is no set volume: 47 - 5 x 5 - 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.VolumeByte));
        Play(SongWith({{0, 0, {49, 1, 0, 0x1B, 0x13}}, {1, 0, {0, 0, c.VolumeByte, 0x1B, 0x00}}}));
        Step(6);
        std::vector<int> restarts;
        for (int t = 0; t < 6; ++t) {
            Step();
            if (Voice(0).Flags & ZSS_VF_START) restarts.push_back(t);
        }
        EXPECT_EQ(restarts, c.Restarts);
        EXPECT_EQ(Channel(0).Volume, c.Volume);
        EXPECT_EQ(Channel(0).Panning, c.Panning);
        Restart(Module);
    }
}

TEST_F(Ft2Effects, VolumeColumnVibratoActsLikeItsMainEffect) {
    // 0xA8 sets speed 8, 0xBF vibrates with depth 15, then a row without it returns to the base.
    Play(SongWith({{0, 0, {49, 1, 0xA8, 0, 0}}, {1, 0, {0, 0, 0xBF, 0, 0}}, {2, 0, {0, 0, 0, 0, 0}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4587, 4579, 4587, 4608, 4629}));
    Step();
    EXPECT_EQ(Voice(0).Period, 4608u);
}

TEST_F(Ft2Effects, VolumeColumnTonePortamentoSharesTheMainSpeed) {
    // 0xF1 is speed 16: 64 period units a tick. A later 300 keeps it.
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {46, 0, 0xF1, 0, 0}}, {2, 0, {0, 0, 0, 0x03, 0x00}}}));
    Step(6);
    EXPECT_EQ(RowPeriods(*this), (std::vector<int>{4608, 4672, 4736, 4800, 4800, 4800}));
    EXPECT_EQ(Channel(0).TonePortaSpeed, 16);
}

TEST_F(Ft2Effects, AutoVibratoWaveforms) {
    // Depth 8, rate 64: positions 0, 64, 128, 192 on ticks 0..3.
    struct Case {
        uint8_t Type;
        std::vector<int> Offsets;
    };
    const Case cases[] = {
        {0, {0, -7, 0, 7}},   // sine
        {1, {-7, -7, 7, 7}},  // square
        {2, {0, 4, -8, -4}},  // ramp up
        {3, {0, -4, -8, 4}},  // ramp down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Type));
        XmSong song = SongWith({{0, 0, {49, 1, 0, 0, 0}}});
        song.Instruments[0].VibratoType = c.Type;
        song.Instruments[0].VibratoDepth = 8;
        song.Instruments[0].VibratoRate = 64;
        Play(song);
        std::vector<int> offsets;
        for (int t = 0; t < 4; ++t) {
            Step();
            offsets.push_back(Voice(0).AutoVibratoOffset);
        }
        EXPECT_EQ(offsets, c.Offsets);
        Restart(Module);
    }
}
