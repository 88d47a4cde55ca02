// The main effects: pitch, volume, song flow, sample and the extended commands.
#include "player_fixture.h"

using Effects = PlayerTest;

// Ends the current play so that the next case can load its own song; it starts nothing itself. The
// order is stop, done, free: the module is freed only after the player has let go of it. A failed
// ASSERT leaves only this helper, and the calling test runs on.
static void Restart(PlayerTest&, ZSS_Module*& module) {
    ASSERT_TRUE(ZSS_StopModulePlay());
    ASSERT_TRUE(ZSS_DoneModulePlay());
    ASSERT_TRUE(ZSS_FreeModule(module));
}

// An effect with nothing to do on one kind of tick still needs a handler there: a null entry in
// either table fails, whichever of the two it is.
TEST_F(Effects, EveryTableEntryHasBothHandlers) {
    for (const ZSS_CommandHandlers& h : ZSS_EffectTable) {
        EXPECT_NE(h.FirstTick, nullptr);
        EXPECT_NE(h.OtherTicks, nullptr);
    }
    for (const ZSS_CommandHandlers& h : ZSS_VolumeCommandTable) {
        EXPECT_NE(h.FirstTick, nullptr);
        EXPECT_NE(h.OtherTicks, nullptr);
    }
}

// The five numbers of a cell are note, instrument, volume byte, effect and parameter; note 49 is
// C-4, period 4608. A parameter counts four period units a tick, and a row of six ticks slides on
// five of them: 104 takes 5 x 16 = 80 off.
TEST_F(Effects, PortamentoRemembersItsSpeedAndSlidesFromTheSecondTick) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x01, 0x04}}, {1, 0, {0, 0, 0, 0x01, 0x00}}, {2, 0, {0, 0, 0, 0x02, 0x02}}}));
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

TEST_F(Effects, PortamentoStopsAtTheEndsOfThePeriodRange) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x01, 0xFF}}, {1, 0, {0, 0, 0, 0x02, 0xFF}}}));
    Step();
    // Set by hand after the first tick, because the note sets the period on that tick. 0xFF moves
    // 1020 a tick: 1500 goes to 480, then stops at 0 instead of wrapping; below, 64000 goes to
    // 65020, then stops at 65535.
    Channel(0).Period = 1500;
    Step(5);
    EXPECT_EQ(Channel(0).Period, 0);
    Step();
    Channel(0).Period = 64000;
    Step(5);
    EXPECT_EQ(Channel(0).Period, 65535);
}

TEST_F(Effects, TonePortamentoStopsExactlyOnItsTarget) {
    struct Case {
        uint8_t Note, Speed;
        std::vector<int> Periods;  // ticks 1..5 of the sliding row
    };
    // Speed 5 moves 20 a tick: after 4548 the next step would give 4528, past the target 4544, so
    // the period lands on 4544 and stays. Speed 15 moves 60: 4668 is followed by 4672, not 4728.
    const Case cases[] = {
        {50, 5, {4588, 4568, 4548, 4544, 4544}},    // down to a higher note
        {48, 15, {4668, 4672, 4672, 4672, 4672}},   // up to a lower note
        {XM_KEY_OFF, 5, {4608, 4608, 4608, 4608, 4608}},  // no target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Note));
        Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {c.Note, 0, 0, 0x03, c.Speed}}}));
        Step(7);
        EXPECT_EQ(Channel(0).Period, 4608);
        for (int t = 0; t < 5; ++t) {
            Step();
            EXPECT_EQ(Channel(0).Period, c.Periods[t]) << "tick " << t + 1;
        }
        Restart(*this, Module);
    }
}

TEST_F(Effects, VibratoFollowsTheSineTable) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x04, 0x8F}}}));
    const int positions[] = {0, 32, 64, 96, 128, 160};
    for (int p : positions) {
        Step();
        // The table holds half a wave: the low seven bits of the position pick the entry, and from
        // 128 on the sign turns round. At position 64, 255 * 15 / 128 gives 29. The offset goes to
        // the voice alone; the channel's period stays at 4608, so the vibrato never adds up.
        int d = VibratoTable[p & 127] * 15 / 128;
        EXPECT_EQ(Voice(0).Period, uint32_t(p >= 128 ? 4608 + d : 4608 - d)) << "position " << p;
        EXPECT_EQ(Channel(0).Period, 4608);
    }
    EXPECT_EQ(VibratoTable[64], 255);
    // Speed 8 moves the wave 32 a tick, the first tick included: six ticks make 192.
    EXPECT_EQ(Channel(0).VibratoPosition, 192);
}

// The third tick plays position 64 and the seventh plays 192, the two peaks of the wave. The
// seventh is the first tick of row 1, whose 400 takes speed and depth from memory and goes on with
// the wave.
TEST_F(Effects, VibratoDepthAtTheTopAndBottomOfTheWave) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x04, 0x8F}}, {1, 0, {0, 0, 0, 0x04, 0x00}}}));
    Step(3);  // position 64
    EXPECT_EQ(Voice(0).Period, 4608u - 29);
    Step(4);  // next row, position 192
    EXPECT_EQ(Voice(0).Period, 4608u + 29);
}

TEST_F(Effects, VibratoKeepsItsWaveOnlyAfterVibrato) {
    struct Case {
        uint8_t PreviousEffect, PreviousParam;
        uint8_t Expected;  // position after the first tick of the vibrato row
    };
    // Row 2's 400 still uses speed 8 from row 0, so its first tick adds 32 either to the kept 192
    // or to a position set back to 0.
    const Case cases[] = {
        {0x04, 0x80, 192 + 32},  // 4xy keeps
        {0x06, 0x00, 192 + 32},  // 6xy keeps
        {0x00, 0x00, 32},        // no effect restarts
        {0x00, 0x37, 32},        // effect 0 restarts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.PreviousEffect));
        Play(SongWith({{0, 0, {49, 1, 0, 0x04, 0x8F}},
                       {1, 0, {0, 0, 0, c.PreviousEffect, c.PreviousParam}},
                       {2, 0, {0, 0, 0, 0x04, 0x00}}}));
        Step(6);
        // Row 1 moves the wave only when it is a vibrato itself; make the position before row 2 known.
        Step(6);
        Channel(0).VibratoPosition = 192;
        Step();
        EXPECT_EQ(Channel(0).VibratoPosition, c.Expected);
        Restart(*this, Module);
    }
}

TEST_F(Effects, VolumeSlideMemoryAndLimits) {
    struct Case {
        const char* Name;
        uint8_t StartVolume;  // volume byte of row 0
        std::vector<uint8_t> Params;  // A parameters on rows 1..
        int Expected;         // volume after the last row
    };
    // A volume byte is the volume plus 0x10, so 0x4C is 60 and 0x18 is 8. Each row slides on five
    // ticks: A04 and A00 take 2 x 5 x 4 = 40 off. A1F has both digits set and slides by the
    // remembered 2, giving 48 - 20.
    const Case cases[] = {
        {"A40 from 60 stops at 64", 0x4C, {0x40}, 64},
        {"A04 then A00 repeats", 0x40, {0x04, 0x00}, 48 - 40},
        {"A1F is ignored and keeps A02", 0x40, {0x02, 0x1F}, 48 - 20},
        {"down to 0", 0x18, {0x0F}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<RowCell> cells = {{0, 0, {49, 1, c.StartVolume, 0, 0}}};
        for (unsigned i = 0; i < c.Params.size(); ++i) cells.push_back({i + 1, 0, {0, 0, 0, 0x0A, c.Params[i]}});
        Play(SongWith(cells));
        Step(6);
        Step(6 * int(c.Params.size()));
        EXPECT_EQ(Channel(0).Volume, c.Expected);
        EXPECT_EQ(Voice(0).Volume, c.Expected);
        Restart(*this, Module);
    }
}

TEST_F(Effects, A40ReachesTheTopOnTheFirstLaterTick) {
    Play(SongWith({{0, 0, {49, 1, 0x4C, 0x0A, 0x40}}}));
    Step();
    EXPECT_EQ(Channel(0).Volume, 60);
    Step();
    EXPECT_EQ(Channel(0).Volume, 64);
    Step(4);
    EXPECT_EQ(Channel(0).Volume, 64);
}

TEST_F(Effects, SetVolumeKeepsValuesAbove64ForLaterSlides) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x0C, 0x50}}, {1, 0, {0, 0, 0, 0x0A, 0x01}}}));
    Step();
    EXPECT_EQ(Channel(0).Volume, 80);
    EXPECT_EQ(Voice(0).Volume, 64);
    // The last of these steps is row 1's second tick, the first one that slides. 80 - 1 is still
    // above the range, so the slide brings the channel's own volume down to 64.
    Step(7);
    EXPECT_EQ(Channel(0).Volume, 64);
}

// Row 0 goes from 60 by 8 up to the limit of 64, and row 1 takes 5 off once. In row 2 the volume
// byte sets 2 before the effect runs, so 2 - 5 ends at 0.
TEST_F(Effects, FineVolumeSlidesActOnTheFirstTickOnly) {
    Play(SongWith({{0, 0, {49, 1, 0x4C, 0x0E, 0xA8}}, {1, 0, {0, 0, 0, 0x0E, 0xB5}}, {2, 0, {0, 0, 0x12, 0x0E, 0xB5}}}));
    Step();
    EXPECT_EQ(Channel(0).Volume, 64);
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 59);
    Step(5);
    EXPECT_EQ(Channel(0).Volume, 59);
    Step();
    EXPECT_EQ(Channel(0).Volume, 0);
}

// The global volume is one value for the whole song, so each channel with a slide moves it: two
// H10 on one row add 2 a tick, 32 + 5 x 2 = 42.
TEST_F(Effects, GlobalVolumeSetAndSlidePerChannel) {
    Play(SongWith({{0, 0, {0, 0, 0, 0x10, 0x20}},
                   {1, 0, {0, 0, 0, 0x11, 0x10}},
                   {1, 1, {0, 0, 0, 0x11, 0x10}},
                   {2, 0, {0, 0, 0, 0x10, 0x50}},
                   {3, 1, {0, 0, 0, 0x11, 0x0F}}}));
    Step();
    EXPECT_EQ(PlayerGlobalVolume, 32);
    Step(6);
    EXPECT_EQ(PlayerGlobalVolume, 32);
    Step(5);
    EXPECT_EQ(PlayerGlobalVolume, 42);  // two channels, 2 a tick
    Step();
    EXPECT_EQ(PlayerGlobalVolume, 64);  // G50 is limited
    Step(6 + 5);
    // Five ticks of 15 would take 75 off 64, so the expected value here is 0.
    EXPECT_EQ(PlayerGlobalVolume, 64 - 5 * 15 < 0 ? 0 : 64 - 5 * 15);
}

TEST_F(Effects, SpeedAndTempo) {
    const std::pair<uint8_t, std::pair<int, int>> cases[] = {
        {0x1F, {31, 125}}, {0x20, {6, 32}}, {0x00, {6, 125}}, {0xFF, {6, 255}}};  // F00 is ignored
    for (auto [param, expected] : cases) {
        SCOPED_TRACE(int(param));
        Play(SongWith({{0, 0, {0, 0, 0, 0x0F, param}}}));
        Step();
        EXPECT_EQ(State().Speed, expected.first);
        EXPECT_EQ(State().Bpm, expected.second);
        // The division drops the remainder: tempo 125 gives 5965900 / 250 = 23863.
        EXPECT_EQ(State().TickPeriod, 5965900u / (2 * expected.second));
        Restart(*this, Module);
    }
}

TEST_F(Effects, JumpAndBreakOnOneRowCombineByChannelOrder) {
    struct Case {
        const char* Name;
        XmCell Low, High;
        int Order, Row;
    };
    const Case cases[] = {
        {"break then jump: the jump's row 0", {0, 0, 0, 0x0D, 0x05}, {0, 0, 0, 0x0B, 0x02}, 2, 0},
        {"jump then break: the jump at the break's row", {0, 0, 0, 0x0B, 0x02}, {0, 0, 0, 0x0D, 0x05}, 2, 5},
        {"jump beyond the song goes to the last order", {0, 0, 0, 0x0B, 0x09}, {}, 3, 0},
        {"break reads two decimal digits", {0, 0, 0, 0x0D, 0x12}, {}, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{1, 0, c.Low}, {1, 1, c.High}}, 2);
        song.Orders = {0, 0, 0, 0};
        Play(song);
        // Rows 0 and 1 take four ticks at speed 2; the fifth is the first of the row the effects
        // lead to.
        Step(4);
        EXPECT_EQ(State().Order, 0);  // the row finishes first
        Step();
        EXPECT_EQ(State().Order, c.Order);
        EXPECT_EQ(State().Row - 1, c.Row);
        Restart(*this, Module);
    }
}

TEST_F(Effects, BreakOnTheLastOrderContinuesAtTheRestartPosition) {
    XmSong song = SongWith({{5, 0, {0, 0, 0, 0x0D, 0x05}}}, 1);
    song.Orders = {0, 0};
    song.RestartPosition = 1;
    Play(song);
    // Six ticks at speed 1 play rows 0 to 5 of order 0, the last of them with the break.
    Step(6);
    Step();
    EXPECT_EQ(State().Order, 1);
    EXPECT_EQ(State().Row - 1, 5);
    Step();
    EXPECT_EQ(State().Order, 1);
    EXPECT_EQ(State().Row - 1, 5);
}

// Effect 8 changes only what the voice plays. Volume byte 0xE2 slides right by 2 from the second
// tick of row 1, and so starts from the channel's 100, not from 0x20.
TEST_F(Effects, SetPanningLeavesTheChannelPanning) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x08, 0x20}}, {1, 0, {0, 0, 0xE2, 0, 0}}}));
    Step();
    EXPECT_EQ(Voice(0).Panning, 0x20);
    EXPECT_EQ(Channel(0).Panning, 100);
    Step(7);
    EXPECT_EQ(Voice(0).Panning, 102);  // the slide starts from the channel's 100
}

// The parameter counts 256 sample frames: 4 gives 1024. Row 1 has no note, so nothing starts, but
// its 8 is stored, and 900 on row 2 starts at 8 x 256 = 2048.
TEST_F(Effects, SampleOffsetNeedsANoteAndRemembersItsParameter) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x09, 0x04}}, {1, 0, {0, 0, 0, 0x09, 0x08}}, {2, 0, {49, 0, 0, 0x09, 0x00}}}));
    Step();
    EXPECT_EQ(Voice(0).StartOffset, 1024u);
    Step(6);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).SampleOffset, 8u);
    Step(6);
    EXPECT_EQ(Voice(0).StartOffset, 2048u);
}

// Ticks of row 1 on which the voice was told to start.
static std::vector<int> StartTicks(PlayerTest& t) {
    std::vector<int> ticks;
    // Six ticks are one row at speed 6. The caller must have played up to the end of a row, or i
    // is not the tick within the row.
    for (int i = 0; i < 6; ++i) {
        t.Device->Tick();
        if (TickVoices[0].Flags & ZSS_VF_START) ticks.push_back(i);
    }
    return ticks;
}

TEST_F(Effects, RetriggerRestartsTheSampleEveryXTicks) {
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {0, 0, 0, 0x0E, 0x93}}, {2, 0, {0, 0, 0, 0x0E, 0x90}}}));
    Step(6);
    EXPECT_EQ(StartTicks(*this), (std::vector<int>{0, 3}));
    EXPECT_EQ(StartTicks(*this), std::vector<int>{});  // E90 never retriggers
}

// The cut falls on the third step, tick 2, and sets the channel's volume to 0. Row 1's note brings
// its instrument's 48 back, which shows that EC0 leaves it alone.
TEST_F(Effects, NoteCutOnItsTick) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x0E, 0xC2}}, {1, 0, {49, 1, 0, 0x0E, 0xC0}}}));
    Step(2);
    EXPECT_EQ(Channel(0).Volume, 48);
    Step();
    EXPECT_EQ(Channel(0).Volume, 0);
    EXPECT_EQ(Voice(0).Volume, 0);
    Step(3);
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 48);  // EC0 never cuts
}

TEST_F(Effects, NoteDelayStartsTheNoteOnItsTick) {
    struct Case {
        const char* Name;
        XmCell Cell;
        int StartTick;  // -1: never
    };
    // At speed 6 the ticks run from 0 to 5, so a delay of 6 is never reached. Volume byte 0xF0 is
    // a tone portamento, which holds the note back, leaving ED2 nothing to start.
    const Case cases[] = {
        {"ED3 with a note", {49, 1, 0, 0x0E, 0xD3}, 3},
        {"ED3 without a note", {0, 1, 0, 0x0E, 0xD3}, -1},
        {"ED0 plays at once", {49, 1, 0, 0x0E, 0xD0}, 0},
        {"ED6 on speed 6 never plays", {49, 1, 0, 0x0E, 0xD6}, -1},
        {"ED2 with the column's tone portamento", {49, 1, 0xF0, 0x0E, 0xD2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Play(SongWith({{1, 0, c.Cell}}));
        Step(6);
        std::vector<int> ticks = StartTicks(*this);
        EXPECT_EQ(ticks, c.StartTick < 0 ? std::vector<int>{} : std::vector<int>{c.StartTick});
        if (c.StartTick >= 0) {
            EXPECT_EQ(Channel(0).Period, 4608);
        }
        Restart(*this, Module);
    }
}

TEST_F(Effects, ADelayedNoteIsHeldOnlyByItsOwnChannelsTonePortamento) {
    // Channel 1 runs last on the first tick with a tone portamento; channel 0's note still starts.
    Play(SongWith({{0, 0, {49, 1, 0, 0x0E, 0xD2}}, {0, 1, {49, 1, 0, 0x03, 0x01}}}));
    Step(3);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Voice(0).Volume, 48);  // the started sample's default, given with the late note
}

// Row 0 is there to store speed 16, which is 64 units a tick. On row 2 the parameter of effect 5
// belongs to the volume slide, so the speed comes from memory; note 61 is an octave up, 4608 - 12
// x 64 = 3840.
TEST_F(Effects, TonePortamentoWithVolumeSlideSlidesToItsNote) {
    Play(SongWith({{0, 0, {49, 1, 0, 0x03, 0x10}}, {1, 0, {49, 1, 0, 0, 0}}, {2, 0, {61, 1, 0, 0x05, 0x02}}}));
    Step(12);
    Step();
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);  // held, as in FT2
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Channel(0).TonePortaTarget, 3840);
    Step();
    EXPECT_EQ(Channel(0).Period, 4608 - 64);  // speed 16 kept from the first row
    EXPECT_EQ(Channel(0).Volume, 46);
}
