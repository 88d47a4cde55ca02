// The volume effects: volume slide, set volume, fine volume slides, global volume and note cut.
#include "core/engine.h"
#include "player_fixture.h"

using VolumeEffects = PlayerTest;

TEST_F(VolumeEffects, VolumeSlideMemoryAndLimits) {
    struct Case {
        const char* Name;
        uint8_t StartVolume;          // volume byte of row 0
        std::vector<uint8_t> Params;  // A parameters on rows 1..
        int Expected;                 // volume after the last row
    };
    // A slide acts on five of a row's six ticks. A04 then A00 therefore takes 2 x 5 x 4 = 40 from
    // 48, and the row with A1F takes another 5 x 2 = 10 with the remembered 2.
    const Case cases[] = {
        {"A40 from 60 stops at 64", vol::Volume(60), {0x40}, 64},
        {"A04 then A00 repeats", vol::Volume(48), {0x04, 0x00}, 48 - 40},
        {"A1F is ignored and keeps A02", vol::Volume(48), {0x02, 0x1F}, 48 - 20},
        {"down to 0", vol::Volume(8), {0x0F}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<RowCell> cells = {{0, 0, {note::C4, 1, c.StartVolume}}};
        // The parameters start on row 1, in cells with no note, instrument or volume byte, so
        // nothing but the slide changes the volume after row 0.
        for (unsigned i = 0; i < c.Params.size(); ++i)
            cells.push_back({i + 1, 0, {note::None, 0, vol::Empty, fx::VolumeSlide, c.Params[i]}});
        Play(SongWith(cells));
        Step(6);
        Step(6 * int(c.Params.size()));
        EXPECT_EQ(Channel(0).Volume, c.Expected);
        EXPECT_EQ(Voice(0).Volume, c.Expected);
        EndPlay();
    }
}

TEST_F(VolumeEffects, A40ReachesTheTopOnTheFirstLaterTick) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Volume(60), fx::VolumeSlide, 0x40}}}));
    Step();
    EXPECT_EQ(Channel(0).Volume, 60);
    Step();
    EXPECT_EQ(Channel(0).Volume, 64);
    Step(4);
    EXPECT_EQ(Channel(0).Volume, 64);
}

TEST_F(VolumeEffects, SetVolumeKeepsValuesAbove64ForLaterSlides) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetVolume, 0x50}},
                   {1, 0, EffectCell(fx::VolumeSlide, 0x01)}}));
    Step();
    EXPECT_EQ(Channel(0).Volume, 80);
    EXPECT_EQ(Voice(0).Volume, 64);
    // These seven ticks end on row 1's second tick, its first slide: 80 - 1 = 79 is limited to 64.
    // Had the channel been limited when the volume was set, 63 would stand here.
    Step(7);
    EXPECT_EQ(Channel(0).Volume, 64);
}

TEST_F(VolumeEffects, FineVolumeSlidesActOnTheFirstTickOnly) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Volume(60), fx::FineVolumeUp, 8}},
                   {1, 0, EffectCell(fx::FineVolumeDown, 5)},
                   {2, 0, {note::None, 0, vol::Volume(2), fx::FineVolumeDown, 5}}}));
    // 60 + 8 = 68 is limited to 64.
    Step();
    EXPECT_EQ(Channel(0).Volume, 64);
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 59);
    Step(5);
    EXPECT_EQ(Channel(0).Volume, 59);
    // Row 2's volume byte takes effect before the slide: 2 - 5 stops at 0. In the other order the
    // channel would end at 2.
    Step();
    EXPECT_EQ(Channel(0).Volume, 0);
}

TEST_F(VolumeEffects, GlobalVolumeSetAndSlidePerChannel) {
    Play(SongWith({{0, 0, EffectCell(fx::GlobalVolume, 0x20)},
                   {1, 0, EffectCell(fx::GlobalVolumeSlide, 0x10)},
                   {1, 1, EffectCell(fx::GlobalVolumeSlide, 0x10)},
                   {2, 0, EffectCell(fx::GlobalVolume, 0x50)},
                   {3, 1, EffectCell(fx::GlobalVolumeSlide, 0x0F)}}));
    Step();
    EXPECT_EQ(ZSS_Player().SongVolume, 32);
    // Row 1's first tick does not slide, so the 32 from row 0 still stands.
    Step(6);
    EXPECT_EQ(ZSS_Player().SongVolume, 32);
    Step(5);
    EXPECT_EQ(ZSS_Player().SongVolume, 42);  // two channels, 2 a tick
    Step();
    EXPECT_EQ(ZSS_Player().SongVolume, 64);  // G50 is limited
    // Six ticks reach row 3's first tick and five more slide by 15 each: 64 - 75 is below zero, so
    // the expected value is 0.
    Step(6 + 5);
    EXPECT_EQ(ZSS_Player().SongVolume, 64 - 5 * 15 < 0 ? 0 : 64 - 5 * 15);
}

TEST_F(VolumeEffects, GlobalVolumeReachesEveryChannelOnItsOwnTick) {
    // Channel 1 slides the global volume down by 4 a tick (H04) and then sets it (G20); channel 0
    // at volume 48, touched by nothing, is heard at the new global volume at once.
    Play(SongWith({{0, 0, {note::C4, 1}},
                   {0, 1, EffectCell(fx::GlobalVolumeSlide, 0x04)},
                   {1, 1, EffectCell(fx::GlobalVolume, 0x20)}}));
    std::vector<int> volumes;
    for (int i = 0; i < 7; ++i) {
        Step();
        volumes.push_back(ZSS_Voices().Table[0].FinalVolume);  // as the device was handed it
    }
    // Each value is 48 x global volume / 64: 60 gives 45 on tick 1, 44 gives 33 on tick 5, and G20
    // gives 24. Channel 0 has to be scaled after channel 1's effect has run, or each change would
    // show a tick late.
    EXPECT_EQ(volumes, (std::vector<int>{48, 45, 42, 39, 36, 33, 24}));
}

TEST_F(VolumeEffects, NoteCutOnItsTick) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::NoteCut, 2}},
                   {1, 0, {note::C4, 1, vol::Empty, fx::NoteCut, 0}}}));
    // Ticks 0 and 1 pass uncut; the next step is tick 2, where the cut falls.
    Step(2);
    EXPECT_EQ(Channel(0).Volume, 48);
    Step();
    EXPECT_EQ(Channel(0).Volume, 0);
    EXPECT_EQ(Voice(0).Volume, 0);
    Step(3);
    // All of row 1 is played, so a cut on any of its ticks would show; its note with instrument
    // brings back the default 48.
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 48);  // EC0 never cuts
}
