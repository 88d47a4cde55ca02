// The wave effects: vibrato and its control, tremolo, tremor, and the instruments' auto-vibrato.
#include "core/rules.h"
#include "player_fixture.h"

using VibratoTremolo = PlayerTest;

TEST_F(VibratoTremolo, VibratoFollowsTheSineTable) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}}}));
    const int positions[] = {0, 32, 64, 96, 128, 160};
    for (int p : positions) {
        Step();
        int d = ZSS_VibratoTable[p & 127] * 15 / 128;
        EXPECT_EQ(Voice(0).Period, uint32_t(p >= 128 ? 4608 + d : 4608 - d)) << "position " << p;
        EXPECT_EQ(Channel(0).Period, 4608);
    }
    EXPECT_EQ(ZSS_VibratoTable[64], 255);
    EXPECT_EQ(Channel(0).VibratoPosition, 192);
}

TEST_F(VibratoTremolo, VibratoDepthAtTheTopAndBottomOfTheWave) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                   {1, 0, EffectCell(fx::Vibrato, 0x00)}}));
    Step(3);  // position 64
    EXPECT_EQ(Voice(0).Period, 4608u - 29);
    Step(4);  // next row, position 192
    EXPECT_EQ(Voice(0).Period, 4608u + 29);
}

TEST_F(VibratoTremolo, VibratoKeepsItsWaveOnlyAfterVibrato) {
    struct Case {
        fx::Effect PreviousEffect;
        uint8_t PreviousParam;
        uint8_t Expected;  // position after the first tick of the vibrato row
    };
    const Case cases[] = {
        {fx::Vibrato, 0x80, 192 + 32},             // 4xy keeps
        {fx::VibratoVolumeSlide, 0x00, 192 + 32},  // 6xy keeps
        {fx::Arpeggio, 0x00, 32},                  // no effect restarts
        {fx::Arpeggio, 0x37, 32},                  // effect 0 restarts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.PreviousEffect));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                       {1, 0, EffectCell(c.PreviousEffect, c.PreviousParam)},
                       {2, 0, EffectCell(fx::Vibrato, 0x00)}}));
        Step(6);
        // Row 1 moves the wave only when it is a vibrato itself; make the position before row 2 known.
        Step(6);
        Channel(0).VibratoPosition = 192;
        Step();
        EXPECT_EQ(Channel(0).VibratoPosition, c.Expected);
        EndPlay();
    }
}

TEST_F(VibratoTremolo, VibratoWaveforms) {
    // 48F: speed 8, depth 15; positions 0, 32, ..., 160 on ticks 0..5.
    struct Case {
        uint8_t Control;
        std::vector<int> Periods;
    };
    const Case cases[] = {
        {0, {4608, 4587, 4579, 4587, 4608, 4629}},  // sine
        {1, {4608, 4601, 4593, 4586, 4637, 4630}},  // ramp down
        {2, {4579, 4579, 4579, 4579, 4637, 4637}},  // square
        {3, {4579, 4579, 4579, 4579, 4637, 4637}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Control));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::VibratoControl, c.Control}},
                       {1, 0, EffectCell(fx::Vibrato, 0x8F)}}));
        Step(6);
        EXPECT_EQ(RowPeriods(), c.Periods);
        EndPlay();
    }
}

TEST_F(VibratoTremolo, VibratoControlFourKeepsTheWaveAcrossOtherEffects) {
    // Speed 8, depth 15 for one tick (position 0 -> 32), a row of no vibrato, then vibrato again.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::VibratoControl, fx::kWaveKeepsPosition}},
                   {1, 0, EffectCell(fx::Vibrato, 0x8F)},
                   {2, 0, {}},
                   {3, 0, EffectCell(fx::Vibrato, 0x00)}},
                  1));
    Step(3);
    EXPECT_EQ(Voice(0).Period, 4608u);  // back to the base between
    Step();
    EXPECT_EQ(Voice(0).Period, 4608u - ZSS_VibratoTable[32] * 15 / 128);
}

TEST_F(VibratoTremolo, TremoloMovesOnlyWhatTheVoicePlays) {
    // 784: speed 8, depth 4, volume 48: positions 0, 32, 64, 96, 128 on ticks 1..5.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremolo, 0x84}}}));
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

TEST_F(VibratoTremolo, TremoloGoesOnFromWhatItLastPlayedUnlessTheRowSetsAVolume) {
    // 744 from volume 48: positions 0, 16, 32, 48, 64 on ticks 1..5, so 63 last. FT2 keeps that on
    // the next tremolo row's first tick; a volume byte there plays the new volume instead.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremolo, 0x44}},
                   {1, 0, EffectCell(fx::Tremolo, 0x00)},
                   {2, 0, {note::None, 0, vol::Volume(32), fx::Tremolo, 0x00}}}));
    std::vector<int> volumes;
    for (int i = 0; i < 13; ++i) {
        Step();
        volumes.push_back(Voice(0).Volume);
    }
    EXPECT_EQ(volumes, (std::vector<int>{48, 48, 54, 59, 62, 63, 63, 62, 59, 54, 48, 42, 32}));
    EXPECT_EQ(Channel(0).Volume, 32);
}

TEST_F(VibratoTremolo, TremoloAfterARowOfSpeedOneStartsFromTheChannelVolume) {
    // 744 on a row of speed 1 plays no tremolo tick; the next tremolo row starts from 48, not
    // from a tremolo volume never played (under both rules).
    XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremolo, 0x44}},
                            {0, 1, EffectCell(fx::SetSpeed, 1)},
                            {1, 0, EffectCell(fx::Tremolo, 0x00)},
                            {1, 1, EffectCell(fx::SetSpeed, 3)}});
    for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
        ZSS_SetPlayerRules(rules);
        Play(song);
        Step();
        Step();
        EXPECT_EQ(Voice(0).Volume, 48) << (rules == ZSS_Rules::Ft2 ? "FT2's rules" : "the system's rules");
        EndPlay();
    }
    ZSS_SetPlayerRules(ZSS_Rules::System);
}

TEST_F(VibratoTremolo, TremorSoundsXPlusOneTicksAndRestsYPlusOne) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x12}},
                   {1, 0, EffectCell(fx::Tremor, 0x00)}}));
    std::vector<int> volumes;
    for (int i = 0; i < 12; ++i) {
        Step();
        volumes.push_back(Voice(0).Volume);
    }
    // The phase runs on into the next row, whose first tick keeps the silence of the tick before.
    EXPECT_EQ(volumes, (std::vector<int>{48, 48, 48, 0, 0, 0, 0, 48, 48, 0, 0, 0}));
}

TEST_F(VibratoTremolo, TremorLeavesItsSilenceUntilAVolumeIsSet) {
    // T01 at speed 3 sounds on tick 1 and is silent from tick 2; row 1 holds the cell below. Only a
    // volume byte, an instrument number or a volume effect gives the voice a volume again, under
    // both rules alike.
    struct Case {
        const char* What;
        XmCell Row1;
        std::vector<int> Volumes;
    };
    const Case cases[] = {
        {"an empty row", {}, {48, 48, 0, 0, 0, 0}},
        {"a note without instrument number", {note::C4}, {48, 48, 0, 0, 0, 0}},
        {"a delayed note without instrument number", {note::C4, 0, vol::Empty, fx::NoteDelay, 1}, {48, 48, 0, 0, 0, 0}},
        {"T00 going on", EffectCell(fx::Tremor, 0x00), {48, 48, 0, 0, 0, 48}},
        {"a volume byte", VolumeCell(vol::Volume(32)), {48, 48, 0, 32, 32, 32}},
        {"an instrument number", {note::None, 1}, {48, 48, 0, 48, 48, 48}},
        {"C20", EffectCell(fx::SetVolume, 0x20), {48, 48, 0, 32, 32, 32}},
        {"a volume slide", EffectCell(fx::VolumeSlide, 0x10), {48, 48, 0, 0, 49, 50}},
    };
    for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
        ZSS_SetPlayerRules(rules);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x01}}, {1, 0, c.Row1}}, 3));
            std::vector<int> volumes;
            for (int i = 0; i < 6; ++i) {
                Step();
                volumes.push_back(Voice(0).Volume);
            }
            EXPECT_EQ(volumes, c.Volumes) << (rules == ZSS_Rules::Ft2 ? "FT2's rules" : "the system's rules");
            EndPlay();
        }
    }
}

TEST_F(VibratoTremolo, AutoVibratoWaveforms) {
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
        XmSong song = SongWith({{0, 0, {note::C4, 1}}});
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
        EndPlay();
    }
}
