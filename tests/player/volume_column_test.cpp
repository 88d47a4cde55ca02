// The volume column's commands: slides without memory, fine slides, panning and its slides.
#include "player_fixture.h"

using VolumeColumn = PlayerTest;

namespace {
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
    const Case cases[] = {
        {"0x65 from 40", 0x38, 128, {0, 0, 0x65, 0, 0}, {40, 35, 30, 25, 20, 15}, {}},
        {"0x6F from 10", 0x1A, 128, {0, 0, 0x6F, 0, 0}, {10, 0, 0, 0, 0, 0}, {}},
        {"0x75 from 60", 0x4C, 128, {0, 0, 0x75, 0, 0}, {60, 64, 64, 64, 64, 64}, {}},
        {"0x83 from 2", 0x12, 128, {0, 0, 0x83, 0, 0}, {0, 0, 0, 0, 0, 0}, {}},
        {"0x9A from 60", 0x4C, 128, {0, 0, 0x9A, 0, 0}, {64, 64, 64, 64, 64, 64}, {}},
        {"0xC0", 0x40, 128, {0, 0, 0xC0, 0, 0}, {}, {0, 0, 0, 0, 0, 0}},
        {"0xC8", 0x40, 128, {0, 0, 0xC8, 0, 0}, {}, {136, 136, 136, 136, 136, 136}},
        {"0xCF", 0x40, 128, {0, 0, 0xCF, 0, 0}, {}, {255, 255, 255, 255, 255, 255}},
        {"0xD4 from 10", 0x40, 10, {0, 0, 0xD4, 0, 0}, {}, {10, 6, 2, 0, 0, 0}},
        {"0xE4 from 250", 0x40, 250, {0, 0, 0xE4, 0, 0}, {}, {250, 254, 255, 255, 255, 255}},
        {"0x64 with A20", 0x38, 128, {0, 0, 0x64, 0x0A, 0x20}, {40, 38, 36, 34, 32, 30}, {}},
        {"0xA5 alone", 0x38, 128, {0, 0, 0xA5, 0, 0}, {40, 40, 40, 40, 40, 40}, {128, 128, 128, 128, 128, 128}},
        {"0xB5 alone", 0x38, 128, {0, 0, 0xB5, 0, 0}, {40, 40, 40, 40, 40, 40}, {128, 128, 128, 128, 128, 128}},
        {"0xF5 alone", 0x38, 128, {0, 0, 0xF5, 0, 0}, {40, 40, 40, 40, 40, 40}, {128, 128, 128, 128, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{0, 0, {49, 1, c.StartVolume, 0, 0}}, {1, 0, c.Row1}});
        song.Instruments[0].Samples[0].Panning = c.StartPanning;
        Play(song);
        Step(6);
        for (int t = 0; t < 6; ++t) {
            Step();
            if (!c.Volumes.empty()) {
                EXPECT_EQ(Channel(0).Volume, c.Volumes[t]) << "tick " << t;
                EXPECT_EQ(Voice(0).Volume, c.Volumes[t]) << "tick " << t;
            }
            if (!c.Pannings.empty()) {
                EXPECT_EQ(Channel(0).Panning, c.Pannings[t]) << "tick " << t;
                EXPECT_EQ(Voice(0).Panning, c.Pannings[t]) << "tick " << t;
            }
        }
        ASSERT_TRUE(ZSS_StopModulePlay());
        ASSERT_TRUE(ZSS_DoneModulePlay());
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(VolumeColumn, SlidesKeepNoMemoryAndEndWithTheirRow) {
    Play(SongWith({{0, 0, {49, 1, 0x38, 0, 0}}, {1, 0, {0, 0, 0x65, 0, 0}}, {2, 0, {0, 0, 0x60, 0, 0}}}));
    Step(12);
    EXPECT_EQ(Channel(0).Volume, 15);
    Step(6);
    EXPECT_EQ(Channel(0).Volume, 15);
    EXPECT_EQ(Channel(0).VolumeColumnSlide, 0);
    Step(6);  // a row without a command dispatches nothing
    EXPECT_EQ(Channel(0).VolumeCommand, ZSS_NO_VOLUME_COMMAND);
    EXPECT_EQ(Channel(0).Volume, 15);
}

TEST_F(VolumeColumn, TonePortamentoWithANoteResetsTheEnvelopesButStartsNothing) {
    Play(SongWith({{0, 0, {49, 1, 0, 0, 0}}, {1, 0, {61, 0, 0xF5, 0, 0}}}));
    Step(6);
    ZSS_VoiceTable[0].EnvelopeVolume = 3;
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).Period, 4608);
}
