/*
 * Fills the player's state by hand, has ztrplay's status screen drawn from it, and reads the
 * result back from the screen's cells as text and colours. The fixture owns the song, the playing
 * state, the voices and the device and hangs them into the library's globals; a test changes them,
 * calls DrawScreen and compares rows. The probe functions count rows and columns from 1 and take
 * both ends of a range in, while ZSS_Screen.Cells and CursorRow count from 0. A change to the
 * state shows only after another drawing call, so each case in a loop draws again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/engine.h"
#include "core/device.h"
#include "core/pattern_commands.h"
#include "core/voice.h"
#include "player/player.h"
#include "programs/ztrplay/program_state.h"
#include "programs/ztrplay/status_screen.h"
#include "tests/support/screen_probe.h"

// One screen cell but several bytes in UTF-8, so it has to be a string: rows of squares are built
// with Repeat, not with std::string's count and character.
static const std::string Sq = "■";

// Channel n uses State.Channels[n] for its note, effect and volume command, and Voices[n] for its
// sound; its line is screen row 14 + n.
class StatusScreen : public ::testing::Test {
protected:
    ZSS_Module Module{};
    ZSS_PlayerState State{};
    ZSS_Voice Voices[ZSS_MAX_VOICES]{};
    ZSS_Device Device{};
    ZSS_Instrument Lead{};

    void SetUp() override {
        std::memcpy(Module.Mark, ZSS_MODULE_MARK, 4);
        Module.Name.Assign("Test Song");
        Module.ChannelCount = 4;
        Module.PatternCount = 3;
        Module.SongLength = 5;
        std::strcpy(Lead.Name, "Lead");
        // The empty values are set by name, so no test depends on what a zeroed effect or command
        // would mean.
        for (auto& channel : State.Channels) {
            channel.Effect = fx::None;
            channel.VolumeCommand = vol::NoCommand;
        }
        State.Speed = 6;
        State.Bpm = 125;
        Device.Name.Assign("No Sound (Mixed mode)");
        Device.Frequency = 44100;
        // These flags become the words "16bit, mono, using the mixer" in the bottom bar, which
        // FrameBarsAndRules checks.
        Device.Caps = ZSS_CAP_16BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED | ZSS_CAP_MIXED;
        LoadedModule = &Module;
        ZSS_Player().State = &State;
        ZSS_Voices().Table = Voices;
        ZSS_Devices().List[0] = &Device;
        ZSS_Voices().GlobalVolume = 128;
        ZSS_Player().SongVolume = 64;
        ModuleFileName.Assign("song.xm");
        // The 8x8 font gives the 80-column mode 50 rows; the output bar is expected on the last of
        // them.
        ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8);
    }

    // The globals point into this fixture, which is destroyed after each test, so they are cleared
    // before they can dangle. Volumes and file name are plain values and stay; the next SetUp sets
    // them again.
    void TearDown() override {
        LoadedModule = nullptr;
        ZSS_Player().State = nullptr;
        ZSS_Voices().Table = nullptr;
        ZSS_Devices().List[0] = nullptr;
    }

    // What the main loop draws first after the mode is set.
    void DrawScreen() { DrawScreenPass(true); }

    // Makes the channel's voice active and returns it for further changes. The defaults are the
    // loudest volume tested, 64, and the centre, 128. It sets the instrument back to Lead, so
    // another instrument must be assigned after the call.
    ZSS_Voice& Sounding(int ch, uint8_t volume = 64, uint8_t panning = 128) {
        Voices[ch].Flags = ZSS_VF_ACTIVE;
        Voices[ch].FinalVolume = volume;
        Voices[ch].FinalPanning = panning;
        Voices[ch].Instrument = &Lead;
        return Voices[ch];
    }
};

// A pass is one frame: it ends the frame it begins, and begins one of its own, so that inside a
// frame of the test's it shows nothing yet.
TEST_F(StatusScreen, APassIsOneFrame) {
    static ZSS_ScreenFrame frame;
    Sounding(0);
    DrawScreen();
    ASSERT_TRUE(ZSS_ScreenTakeFrame(frame, true));
    EXPECT_EQ(std::memcmp(frame.Cells, ZSS_Screen.Cells, sizeof frame.Cells), 0);
    EXPECT_EQ(frame.CursorRow, 6);
    // With 32 instead of 64 the second pass draws other cells than the first, so the last
    // comparison cannot succeed on the copy already in `frame`.
    Voices[0].FinalVolume = 32;
    ZSS_ScreenBeginFrame();
    DrawScreenPass(false);
    EXPECT_FALSE(ZSS_ScreenTakeFrame(frame, false));
    ZSS_ScreenEndFrame();
    ASSERT_TRUE(ZSS_ScreenTakeFrame(frame, false));
    EXPECT_EQ(std::memcmp(frame.Cells, ZSS_Screen.Cells, sizeof frame.Cells), 0);
}

TEST_F(StatusScreen, ChannelLineFollowsTheColumnMap) {
    State.Channels[0].Note = note::C4;
    State.Channels[0].Effect = fx::PortaUp;
    State.Channels[0].VolumeCommand = vol::TonePorta;
    // Volume 44 is 2C in hex. Panning 128 puts the square at place 3 of 7, column 52, the single 3
    // in the colours of columns 48 to 56.
    Sounding(0, 44, 128);
    DrawScreen();
    const int row = 14;
    EXPECT_EQ(ScreenText(row), "[ 0][C-4][porta↑][porta♫][2C][" + Repeat(Sq, 16) + "][---" + Sq + "---][Lead" +
                                   Blank(18) + "]");
    EXPECT_EQ(ColoursOf(row, 1, 10), "77777FFF77");
    EXPECT_EQ(ColoursOf(row, 11, 16), "FFFFFF");
    EXPECT_EQ(ColoursOf(row, 17, 18), "77");
    EXPECT_EQ(ColoursOf(row, 19, 24), "FFFFFF");
    EXPECT_EQ(ColoursOf(row, 25, 30), "777777");
    EXPECT_EQ(ColoursOf(row, 48, 56), "777737777");
    EXPECT_EQ(ColoursOf(row, 57, 80), "7" + std::string(22, 'F') + "7");
    // The header names sit over their fields.
    EXPECT_EQ(ScreenText(13),
              " Ch  Not    FX     VlFX         Volume          Panning      Instrument Name" + Blank(4));
}

TEST_F(StatusScreen, NotesEffectsAndCommandsByIndex) {
    struct Case {
        uint8_t Note, Effect, Command;
        const char* Text;     // columns 6 to 25
        const char* Colours;  // of the effect and command names
    };
    const Case cases[] = {
        // key-off; no effect in light grey
        {note::KeyOff, fx::None, vol::Inert, "C-8][------][------]", "777777777777"},
        // an effect without a name in white
        {note::B7, fx::KeyOff, vol::SlideDown, "B-7][------][vlsld↓]", "FFFFFFFFFFFF"},
        {note::C0, fx::Retrigger, vol::Count, "C-0][retrig][------]", "FFFFFF777777"},
        // no note yet: no name looked up
        {note::None, fx::NoteDelay, vol::PanningSlideRight, "---][delay♫][pnsld→]", "FFFFFFFFFFFF"},
        {note::C1, fx::TonePortaVolumeSlide, vol::SetPanning, "C-1][p♫+vls][setpan]", "FFFFFFFFFFFF"},
        {note::C2, fx::Extended, vol::NoCommand, "C-2][?-?" "?-?][------]", "FFFFFF777777"},
    };
    for (const Case& c : cases) {
        State.Channels[1].Note = c.Note;
        State.Channels[1].Effect = c.Effect;
        State.Channels[1].VolumeCommand = c.Command;
        Sounding(1);
        DrawScreen();
        EXPECT_EQ(ScreenText(15, 6, 25), c.Text) << int(c.Effect);
        EXPECT_EQ(ColoursOf(15, 11, 16) + ColoursOf(15, 19, 24), c.Colours) << int(c.Effect);
    }
}

// A pattern may hold notes above key-off; they are named by the same rule as the others. From 121
// on the octave has two digits, and the instrument column still ends the line at column 80.
TEST_F(StatusScreen, NotesAboveKeyOffFollowTheRule) {
    // Names start at note 98. With n = note - 1, the name is n % 12 and the octave n / 12: 98
    // gives 97, so C# of octave 8; 121 gives 120, so C-10.
    const char* const names[] = {"C#8",  "D-8",  "D#8",  "E-8",  "F-8",  "F#8", "G-8", "G#8", "A-8", "A#8",
                                 "B-8",  "C-9",  "C#9",  "D-9",  "D#9",  "E-9", "F-9", "F#9", "G-9", "G#9",
                                 "A-9",  "A#9",  "B-9",  "C-10", "C#10", "D-10", "D#10", "E-10", "F-10", "F#10"};
    for (int note = 98; note <= 127; ++note) {
        const std::string name = names[note - 98];
        SCOPED_TRACE(note);
        State.Channels[0].Note = static_cast<uint8_t>(note);
        Sounding(0, 64, 0);
        DrawScreen();
        // Three or four characters. A fourth moves the effect field one column right, but the
        // instrument field must still start at column 57 and the next channel's line at column 1.
        const int width = static_cast<int>(name.size());
        EXPECT_EQ(ScreenText(14, 1, 6 + width), "[ 0][" + name + "]");
        EXPECT_EQ(ScreenText(14, 6 + width, 11 + width), "][----");
        EXPECT_EQ(ScreenText(14, 57, 80), "[Lead" + Blank(18) + "]");
        EXPECT_EQ(ScreenText(15, 1, 4), "[ 1]");
    }
}

TEST_F(StatusScreen, VolumeSquares) {
    struct Case {
        uint8_t Volume;
        const char* Hex;
        const char* Colours;  // squares 0 to 15
    };
    // A volume above 0 lights squares 0 to volume / 4, at most 15: 44 / 4 = 11 lights twelve, 64
    // would reach 16 and stops at 15. Volume 0 lights none. Lit squares are A up to 10, E from 11
    // to 13 and C for the last two; unlit ones are still drawn, in 8.
    const Case cases[] = {
        {0, "00", "8888888888888888"},  {1, "01", "A888888888888888"},
        {4, "04", "AA88888888888888"},  {44, "2C", "AAAAAAAAAAAE8888"},
        {60, "3C", "AAAAAAAAAAAEEECC"}, {64, "40", "AAAAAAAAAAAEEECC"},
    };
    for (const Case& c : cases) {
        Sounding(0, c.Volume);
        DrawScreen();
        EXPECT_EQ(ScreenText(14, 26, 47), std::string("[") + c.Hex + "][" + Repeat(Sq, 16) + "]");
        EXPECT_EQ(ColoursOf(14, 31, 46), c.Colours) << int(c.Volume);
    }
}

TEST_F(StatusScreen, PanningSquare) {
    // The dashes before the square are panning / 32 - 1, not below 0: 127 gives 3 - 1 = 2, 128
    // gives 4 - 1 = 3. The first place therefore covers 0 to 63, the others 32 values each.
    const std::pair<uint8_t, int> cases[] = {{0, 0}, {63, 0}, {64, 1}, {127, 2}, {128, 3}, {224, 6}, {255, 6}};
    for (auto [panning, dash] : cases) {
        Sounding(2, 64, panning);
        DrawScreen();
        std::string expected = "[" + Repeat("-", dash) + Sq + Repeat("-", 6 - dash) + "]";
        EXPECT_EQ(ScreenText(16, 48, 56), expected) << int(panning);
        // TextColourAt takes the column first, ScreenText and ColoursOf the row first.
        EXPECT_EQ(TextColourAt(49 + dash, 16), 3);
    }
}

TEST_F(StatusScreen, SilentChannelsAreDarkGreyAndKeepTheirEffect) {
    // Voice 3 stays inactive, so this note must show as dashes, while the effect below is still
    // named.
    State.Channels[3].Note = note::Cs4;
    State.Channels[3].Effect = fx::VolumeSlide;
    Sounding(0);
    DrawScreen();
    EXPECT_EQ(ScreenText(17), "[ 3][---][volsld][------][--][" + Repeat(Sq, 16) + "][-------][" + Blank(22) + "]");
    EXPECT_EQ(ColoursOf(17, 1, 80), std::string(80, '8'));
    // Four channels, four lines: below them nothing is drawn.
    EXPECT_EQ(ScreenText(18), Blank(80));
    // Channel 0 sounds, so its line keeps light grey: the darkening goes by each channel's own
    // voice.
    EXPECT_EQ(TextColourAt(1, 14), 7);
}

TEST_F(StatusScreen, InstrumentNameAsStored) {
    ZSS_Instrument odd{};
    // 29 bytes with a NUL inside, hence memcpy. The field shows the first 22: the NUL does not end
    // the name, and after the seven bytes up to the line feed there is room for e to s.
    std::memcpy(odd.Name, "ab\0cd\r\nefghijklmnopqrstuvwxyz", 29);
    Sounding(0).Instrument = &odd;
    // A sounding voice without an instrument gets an empty field of full width.
    Sounding(1).Instrument = nullptr;
    DrawScreen();
    EXPECT_EQ(ScreenText(14, 57, 59), "[ab");
    EXPECT_EQ(ScreenText(14, 60, 62), " cd");
    EXPECT_EQ(ZSS_Screen.Cells[13][62].Character, '\r');
    EXPECT_EQ(ScreenText(14, 65, 80), "efghijklmnopqrs]");
    EXPECT_EQ(ScreenText(15, 57, 80), "[" + Blank(22) + "]");
    EXPECT_EQ(ScreenText(16, 1, 4), "[ 2]");  // the name's line ends did not move the cursor
}

TEST_F(StatusScreen, StatusLineIsSeventyFiveCharacters) {
    DrawScreen();
    // Speed and BPM are decimal, the rest two hex digits. The figures after the slash for order
    // and pattern are the last index, not the count: 5 orders give 04, 3 patterns give 02.
    EXPECT_EQ(ScreenText(7), "STATUS: Speed/BPM-[  6/125] " + Sq + " Order-[00/04] " + Sq + " Pattern-[00/02] " + Sq +
                                 " Row-[00/00]" + Blank(5));
    State.Speed = 31;
    State.Bpm = 255;
    State.Order = 4;
    State.Pattern = 2;
    // Only the low byte is shown, so 256 reads as 00 in both row fields.
    State.Row = 256;
    State.PatternRows = 256;
    DrawScreen();
    EXPECT_EQ(ScreenText(7), "STATUS: Speed/BPM-[ 31/255] " + Sq + " Order-[04/04] " + Sq + " Pattern-[02/02] " + Sq +
                                 " Row-[00/00]" + Blank(5));
    EXPECT_EQ(ScreenText(8), Blank(80));
    // Nothing has been played yet: the song length is one and no pattern counts.
    Module.SongLength = 1;
    // No patterns makes the last index -1, shown as FF.
    Module.PatternCount = 0;
    State.Row = 1;
    State.PatternRows = 64;
    DrawScreen();
    EXPECT_EQ(ScreenText(7), "STATUS: Speed/BPM-[ 31/255] " + Sq + " Order-[04/00] " + Sq + " Pattern-[02/FF] " + Sq +
                                 " Row-[01/40]" + Blank(5));
}

TEST_F(StatusScreen, VolumeBarIsSeventeenSquares) {
    struct Case {
        uint8_t System;
        const char* Colours;
    };
    // Squares 0 to volume / 8 are lit, so the first is lit even at 0: 64 lights nine, 126 gives 15
    // and lights sixteen, and only 128 lights all seventeen.
    const Case cases[] = {{128, "77777777777777777"}, {64, "77777777788888888"}, {0, "78888888888888888"},
                          {2, "78888888888888888"},   {126, "77777777777777778"}};
    for (const Case& c : cases) {
        ZSS_Voices().GlobalVolume = c.System;
        ZSS_Player().SongVolume = 0x40;
        DrawScreen();
        EXPECT_EQ(ScreenText(9), "VOLUME: Player-[40] " + Sq + " System-[" + HexByte(c.System) + "][" +
                                     Repeat(Sq, 17) + "] (+/- to change)" + Blank(12));
        EXPECT_EQ(ColoursOf(9, 35, 51), c.Colours) << int(c.System);
    }
}

TEST_F(StatusScreen, LongFileNameContinuesOnTheNextRow) {
    // Thirty characters fill the row exactly: the title's closing bracket lands in column 80 and
    // nothing runs over.
    ModuleFileName.Assign(std::string(30, 'f'));
    DrawScreen();
    EXPECT_EQ(ScreenText(5), "MUSIC : Filename-[" + std::string(30, 'f') + "] " + Sq + " Title-[Test Song" +
                                 Blank(11) + "]");
    EXPECT_EQ(ScreenText(6), Blank(80));
    // 43 characters, 13 more than fit, so the last 13 cells of the title field go to row 6. The
    // status line must still start on row 7.
    ModuleFileName.Assign("gggggggggggggggggggggggggggggggggggggggg.xm");
    DrawScreen();
    EXPECT_EQ(ScreenText(5), "MUSIC : Filename-[" + std::string(40, 'g') + ".xm] " + Sq + " Title-[Test Son");
    EXPECT_EQ(ScreenText(6, 1, 13), "g" + Blank(11) + "]");
    EXPECT_EQ(ScreenText(7, 1, 7), "STATUS:");
}

TEST_F(StatusScreen, FrameBarsAndRules) {
    DrawScreen();
    EXPECT_EQ(ScreenText(1), " " + Sq + " Zentari's Module Player version 0.2.13 for TEST - by the Zentari team" + Blank(8));
    EXPECT_EQ(ScreenText(50), " " + Sq + " Output: No Sound (Mixed mode) (44100hz, 16bit, mono, using the mixer)" +
                                  Blank(8));
    for (int column : {1, 40, 80}) {
        EXPECT_EQ(BackgroundAt(column, 1), 1);
        EXPECT_EQ(TextColourAt(column, 50), 15);
        EXPECT_EQ(BackgroundAt(column, 50), 1);
        EXPECT_EQ(BackgroundAt(column, 2), 0);
    }
    EXPECT_EQ(ScreenText(3), "--[Global]" + std::string(70, '-'));
    EXPECT_EQ(ScreenText(11), "--[Channels]" + std::string(68, '-'));
    EXPECT_EQ(ZSS_WhereY(), 6);  // window row 6: screen row 7
    // Counted from 0, so this is screen row 7 as well.
    EXPECT_EQ(ZSS_Screen.CursorRow, 6);
    Device.Caps = ZSS_CAP_8BIT | ZSS_CAP_STEREO | ZSS_CAP_WAVETABLE;
    // The text before the name takes 11 cells, so 68 of the 90 characters fit before the last
    // cell, which stays blank.
    Device.Name.Assign(std::string(90, 'n'));
    DrawFrame();
    // A name too long for the bar is cut before the screen's last cell, so nothing scrolls.
    EXPECT_EQ(ScreenText(50), " " + Sq + " Output: " + std::string(68, 'n') + " ");
    // The title bar is still on row 1, which a scroll would have moved away.
    EXPECT_EQ(ScreenText(1, 1, 3), " " + Sq + " ");
}
