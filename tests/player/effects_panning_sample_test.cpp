// Set panning and panning slide, sample offset, retrigger and multi-retrigger.
#include "player_fixture.h"

using PanningAndSampleEffects = PlayerTest;

TEST_F(PanningAndSampleEffects, SetPanningLeavesTheChannelPanning) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetPanning, 0x20}},
                   {1, 0, VolumeCell(vol::Byte(vol::PanningSlideRight, 2))}}));
    Step();
    EXPECT_EQ(Voice(0).Panning, 0x20);
    EXPECT_EQ(Channel(0).Panning, 100);
    Step(7);
    EXPECT_EQ(Voice(0).Panning, 102);  // the slide starts from the channel's 100
}

TEST_F(PanningAndSampleEffects, PanningSlideRemembersAndPrefersRight) {
    // Panning 100 from the instrument.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PanningSlide, 0x03}},
                   {1, 0, EffectCell(fx::PanningSlide, 0x00)},
                   {2, 0, EffectCell(fx::PanningSlide, 0x42)}}));
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 15);
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 30);
    Step(6);
    EXPECT_EQ(Channel(0).Panning, 100 - 30 + 20);
    EXPECT_EQ(Voice(0).Panning, 90);
}

TEST_F(PanningAndSampleEffects, SampleOffsetNeedsANoteAndRemembersItsParameter) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SampleOffset, 0x04}},
                   {1, 0, EffectCell(fx::SampleOffset, 0x08)},
                   {2, 0, {note::C4, 0, vol::Empty, fx::SampleOffset, 0x00}}}));
    Step();
    EXPECT_EQ(Voice(0).StartOffset, 1024u);
    Step(6);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).SampleOffset, 8u);
    Step(6);
    EXPECT_EQ(Voice(0).StartOffset, 2048u);
}

TEST_F(PanningAndSampleEffects, RetriggerRestartsTheSampleEveryXTicks) {
    Play(SongWith({{0, 0, {note::C4, 1}},
                   {1, 0, EffectCell(fx::Retrigger, 3)},
                   {2, 0, EffectCell(fx::Retrigger, 0)}}));
    Step(6);
    EXPECT_EQ(StartTicks(), (std::vector<int>{0, 3}));
    EXPECT_EQ(StartTicks(), std::vector<int>{});  // E90 never retriggers
}

TEST_F(PanningAndSampleEffects, MultiRetriggerCountsAcrossRowsAndChangesTheVolume) {
    struct Case {
        uint8_t Param;
        int Volume;  // after the first restart, from 48
    };
    const Case cases[] = {{0x23, 46}, {0x53, 32}, {0x63, 33}, {0x73, 24}, {0x93, 49}, {0xE3, 64}, {0x83, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Param));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, c.Param}},
                       {1, 0, EffectCell(fx::MultiRetrig, 0x00)}}));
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
        EndPlay();
    }
}

TEST_F(PanningAndSampleEffects, MultiRetriggerAgainstTheVolumeColumn) {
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
        {vol::Empty, {0, 3}, 45, 100},  // the sample's panning is 100
        {vol::Volume(16), {1, 4}, 16, 100},
        {vol::Byte(vol::SetPanning, 4), {1, 4}, 45, 68},
        {vol::Byte(vol::SlideDown, 5), {1, 4}, 20, 100},  // a slide is no set volume: 47 - 5 x 5 - 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.VolumeByte));
        Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x13}},
                       {1, 0, {note::None, 0, c.VolumeByte, fx::MultiRetrig, 0x00}}}));
        Step(6);
        std::vector<int> restarts;
        for (int t = 0; t < 6; ++t) {
            Step();
            if (Voice(0).Flags & ZSS_VF_START) restarts.push_back(t);
        }
        EXPECT_EQ(restarts, c.Restarts);
        EXPECT_EQ(Channel(0).Volume, c.Volume);
        EXPECT_EQ(Channel(0).Panning, c.Panning);
        EndPlay();
    }
}
