// The volume column's commands: slides without memory, fine slides, panning and its slides,
// vibrato and tone portamento.
#include "core/engine.h"
#include "player_fixture.h"

using VolumeColumn = PlayerTest;

namespace {
// One cell on row 1 is followed through its six ticks. The starting volume comes from the volume
// column of row 0, so the starting panning has to come from the sample.
struct Case {
    const char* Name;
    uint8_t StartVolume;   // volume byte with the note on row 0
    uint8_t StartPanning;  // the sample's default panning
    XmCell Row1;
    std::vector<int> Volumes;   // after ticks 0..5 of row 1 (empty: not checked)
    std::vector<int> Pannings;  // the same for panning
};
}  // namespace

TEST_F(VolumeColumn, CommandsActOnTheirTicks) {
    using vol::Byte;
    // Plain slides act on ticks 1 to 5, so 40 falls to 40 - 5 * 5 = 15, while fine slides act once
    // on tick 0. Volume stays within 0 to 64 and panning within 0 to 255. Set panning multiplies
    // by 17: 8 gives 136 and 15 gives 255. With A20 beside 0x64, both slides act on the same tick,
    // -4 + 2 = -2.
    const Case cases[] = {
        {"0x65 from 40", vol::Volume(40), 128, VolumeCell(Byte(vol::SlideDown, 5)), {40, 35, 30, 25, 20, 15}, {}},
        {"0x6F from 10", vol::Volume(10), 128, VolumeCell(Byte(vol::SlideDown, 15)), {10, 0, 0, 0, 0, 0}, {}},
        {"0x75 from 60", vol::Volume(60), 128, VolumeCell(Byte(vol::SlideUp, 5)), {60, 64, 64, 64, 64, 64}, {}},
        {"0x83 from 2", vol::Volume(2), 128, VolumeCell(Byte(vol::FineSlideDown, 3)), {0, 0, 0, 0, 0, 0}, {}},
        {"0x9A from 60", vol::Volume(60), 128, VolumeCell(Byte(vol::FineSlideUp, 10)), {64, 64, 64, 64, 64, 64}, {}},
        {"0xC0", vol::Volume(48), 128, VolumeCell(Byte(vol::SetPanning, 0)), {}, {0, 0, 0, 0, 0, 0}},
        {"0xC8", vol::Volume(48), 128, VolumeCell(Byte(vol::SetPanning, 8)), {}, {136, 136, 136, 136, 136, 136}},
        {"0xCF", vol::Volume(48), 128, VolumeCell(Byte(vol::SetPanning, 15)), {}, {255, 255, 255, 255, 255, 255}},
        {"0xD4 from 10", vol::Volume(48), 10, VolumeCell(Byte(vol::PanningSlideLeft, 4)), {}, {10, 6, 2, 0, 0, 0}},
        {"0xE4 from 250", vol::Volume(48), 250, VolumeCell(Byte(vol::PanningSlideRight, 4)), {},
         {250, 254, 255, 255, 255, 255}},
        {"0x64 with A20", vol::Volume(40), 128, {note::None, 0, Byte(vol::SlideDown, 4), fx::VolumeSlide, 0x20},
         {40, 38, 36, 34, 32, 30}, {}},
        {"0xA5 alone", vol::Volume(40), 128, VolumeCell(Byte(vol::VibratoSpeed, 5)), {40, 40, 40, 40, 40, 40},
         {128, 128, 128, 128, 128, 128}},
        {"0xB5 alone", vol::Volume(40), 128, VolumeCell(Byte(vol::Vibrato, 5)), {40, 40, 40, 40, 40, 40},
         {128, 128, 128, 128, 128, 128}},
        {"0xF5 alone", vol::Volume(40), 128, VolumeCell(Byte(vol::TonePorta, 5)), {40, 40, 40, 40, 40, 40},
         {128, 128, 128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{0, 0, {note::C4, 1, c.StartVolume}}, {1, 0, c.Row1}});
        song.Instruments[0].Samples[0].Panning = c.StartPanning;
        Play(song);
        // Row 0 is played out first, so that t = 0 below is the first tick of row 1.
        Step(6);
        for (int t = 0; t < 6; ++t) {
            Step();
            if (!c.Volumes.empty()) {
                EXPECT_EQ(Channel(0).Volume, c.Volumes[t]) << "tick " << t;
                // The voice is compared as well, since a change in the channel must reach it
                // within the same tick.
                EXPECT_EQ(Voice(0).Volume, c.Volumes[t]) << "tick " << t;
            }
            if (!c.Pannings.empty()) {
                EXPECT_EQ(Channel(0).Panning, c.Pannings[t]) << "tick " << t;
                EXPECT_EQ(Voice(0).Panning, c.Pannings[t]) << "tick " << t;
            }
        }
        EndPlay();
    }
}

TEST_F(VolumeColumn, SlidesKeepNoMemoryAndEndWithTheirRow) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Volume(40)}},
                   {1, 0, VolumeCell(vol::Byte(vol::SlideDown, 5))},
                   {2, 0, VolumeCell(vol::Byte(vol::SlideDown, 0))}}));
    // Row 1 slides on five ticks, 40 - 5 * 5 = 15. The parameter 0 on row 2 then means a slide by
    // nothing, not a repeat of the 5.
    Step(12);
    EXPECT_EQ(Channel(0).Volume, 15);
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 15);
    EXPECT_EQ(Channel(0).VolumeColumnSlide, 0);
    Step(6);  // a row without a command dispatches nothing
    EXPECT_EQ(Channel(0).VolumeCommand, vol::NoCommand);
    EXPECT_EQ(Channel(0).Volume, 15);
}

TEST_F(VolumeColumn, TonePortamentoWithANoteResetsTheEnvelopesButStartsNothing) {
    Play(SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::C5, 0, vol::Byte(vol::TonePorta, 5)}}}));
    Step(6);
    // A value other than 64 makes the envelope reset visible; the note itself has to wait for the
    // slide.
    ZSS_Voices().Table[0].EnvelopeVolume = 3;
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).Period, 4608);
}

TEST_F(VolumeColumn, VolumeColumnVibratoActsLikeItsMainEffect) {
    // 0xA8 sets speed 8, 0xBF vibrates with depth 15, then a row without it returns to the base.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Byte(vol::VibratoSpeed, 8)}},
                   {1, 0, VolumeCell(vol::Byte(vol::Vibrato, 15))},
                   {2, 0, {}}}));
    Step(6);
    // Speed 8 moves the wave by 32 of its 256 positions a tick. Tick 0 stands at 0, tick 2 at the
    // peak of 29 units, tick 4 at 128 back in the middle, and tick 5 on the other side. Setting
    // the speed on row 0 did not move the wave.
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4587, 4579, 4587, 4608, 4629}));
    Step();
    EXPECT_EQ(Voice(0).Period, 4608u);
}

TEST_F(VolumeColumn, VolumeColumnTonePortamentoSharesTheMainSpeed) {
    // 0xF1 is speed 16: 64 period units a tick. A later 300 keeps it.
    Play(SongWith({{0, 0, {note::C4, 1}},
                   {1, 0, {note::A3, 0, vol::Byte(vol::TonePorta, 1)}},
                   {2, 0, EffectCell(fx::TonePorta, 0x00)}}));
    Step(6);
    // A-3 lies three semitones below C-4, so the target is 4608 + 3 * 64 = 4800. Tick 0 does not
    // slide, ticks 1 to 3 add 64 each, and the period then holds at the target without passing it.
    EXPECT_EQ(RowPeriods(), (std::vector<int>{4608, 4672, 4736, 4800, 4800, 4800}));
    // The column's digit is stored times 16, in the same field that the main effect uses.
    EXPECT_EQ(Channel(0).TonePortaSpeed, 16);
}
