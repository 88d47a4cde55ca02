// Note delay, key off and set envelope position: the effects that start or release a note on a
// tick of their own.
#include "core/rules.h"
#include "player_fixture.h"

using NoteDelayAndKeyOff = PlayerTest;

TEST_F(NoteDelayAndKeyOff, NoteDelayStartsTheNoteOnItsTick) {
    struct Case {
        const char* Name;
        XmCell Cell;
        int StartTick;  // -1: never
    };
    const Case cases[] = {
        {"ED3 with a note", {note::C4, 1, vol::Empty, fx::NoteDelay, 3}, 3},
        {"ED3 without a note", {note::None, 1, vol::Empty, fx::NoteDelay, 3}, -1},
        {"ED0 plays at once", {note::C4, 1, vol::Empty, fx::NoteDelay, 0}, 0},
        {"ED6 on speed 6 never plays", {note::C4, 1, vol::Empty, fx::NoteDelay, 6}, -1},
        {"ED2 with the column's tone portamento", {note::C4, 1, vol::Byte(vol::TonePorta, 0), fx::NoteDelay, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Play(SongWith({{1, 0, c.Cell}}));
        Step(6);
        std::vector<int> ticks = StartTicks();
        EXPECT_EQ(ticks, c.StartTick < 0 ? std::vector<int>{} : std::vector<int>{c.StartTick});
        if (c.StartTick >= 0) {
            EXPECT_EQ(Channel(0).Period, 4608);
        }
        EndPlay();
    }
}

TEST_F(NoteDelayAndKeyOff, ADelayedNoteIsHeldOnlyByItsOwnChannelsTonePortamento) {
    // Channel 1 runs last on the first tick with a tone portamento; channel 0's note still starts.
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 2}},
                   {0, 1, {note::C4, 1, vol::Empty, fx::TonePorta, 0x01}}}));
    Step(3);
    EXPECT_TRUE(Voice(0).Flags & ZSS_VF_START);
    EXPECT_EQ(Channel(0).Period, 4608);
    EXPECT_EQ(Voice(0).Volume, 48);  // the started sample's default, given with the late note
}

// A delayed note with an instrument takes that sample's volume and panning on its own tick, and
// the volume column's set volume or set panning still overrides them; before it, the channel
// keeps what the first tick gave it with the sample then playing.
TEST_F(NoteDelayAndKeyOff, DelayedNoteGetsItsSamplesDefaults) {
    struct Case {
        const char* Name;
        XmCell Cell;
        std::vector<int> Volumes, Pannings;  // ticks 0..3 of row 1
    };
    const Case cases[] = {
        {"ED0", {note::C4, 2, vol::Empty, fx::NoteDelay, 0}, {20, 20, 20, 20}, {200, 200, 200, 200}},
        {"ED2", {note::C4, 2, vol::Empty, fx::NoteDelay, 2}, {48, 48, 20, 20}, {100, 100, 200, 200}},
        {"ED2 with set volume", {note::C4, 2, vol::Volume(32), fx::NoteDelay, 2}, {32, 32, 32, 32},
         {100, 100, 200, 200}},
        {"ED2 with set panning", {note::C4, 2, vol::Byte(vol::SetPanning, 4), fx::NoteDelay, 2}, {48, 48, 20, 20},
         {68, 68, 68, 68}},
        {"ED2 without instrument", {note::C4, 0, vol::Empty, fx::NoteDelay, 2}, {30, 30, 30, 30}, {100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetVolume, 30}}, {1, 0, c.Cell}});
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
        EndPlay();
    }
}

// The repeats of a pattern delay count RowTick past the speed; a delay or cut of the speed or
// more must still never act there.
TEST_F(NoteDelayAndKeyOff, PatternDelayRepeatsDoNotReachADelayOfTheSpeed) {
    Play(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetVolume, 30}},
                   {1, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 6}},
                   {1, 1, EffectCell(fx::PatternDelay, 1)},
                   {3, 0, EffectCell(fx::NoteCut, 6)},
                   {3, 1, EffectCell(fx::PatternDelay, 1)}}));
    Step(6);
    for (int t = 0; t < 12; ++t) {
        Step();
        EXPECT_FALSE(Voice(0).Flags & ZSS_VF_START) << "tick " << t;
    }
    Step(6 + 12);
    EXPECT_EQ(Channel(0).Volume, 48);  // row 1's default volume, not cut by EC6
}

// One instrument with a volume envelope (0, 64) to (10, 0) and sustain at point 0.
static XmSong EnvelopeSong(std::vector<RowCell> cells, uint16_t speed = 6) {
    XmSong song = SongWith(std::move(cells), speed);
    XmEnvelope& e = song.Instruments[0].VolumeEnvelope;
    e.Points = {{0, 64}, {10, 0}};
    e.SustainPoint = 0;
    e.Flags = 1 | 2;
    return song;
}

TEST_F(NoteDelayAndKeyOff, KeyOffAtTickX) {
    const std::pair<uint8_t, int> cases[] = {{0x03, 3}, {0x07, -1}};
    for (auto [param, tick] : cases) {
        SCOPED_TRACE(int(param));
        Play(EnvelopeSong({{0, 0, {note::C4, 1, vol::Empty, fx::KeyOff, param}}}));
        for (int t = 0; t < 6; ++t) {
            Step();
            EXPECT_EQ((Voice(0).Flags & ZSS_VF_RELEASED) != 0, tick >= 0 && t >= tick) << "tick " << t;
        }
        EndPlay();
    }
}

TEST_F(NoteDelayAndKeyOff, KeyOffAtOnceTakesTheNotesPlace) {
    // C-4 on row 0, the cell below on row 1 at speed 2. K00 plays the row as a key off in place of
    // its note, under both rules: read as the voice's period x 10 + 1 once released. Beside the
    // volume column's tone portamento it does nothing, and the note is the portamento's target.
    struct Case {
        const char* What;
        XmCell Row1;
        std::vector<int> Seen;
    };
    const Case cases[] = {
        {"K00 alone", EffectCell(fx::KeyOff, 0), {46080, 46080, 46081, 46081}},
        {"K00 with a note", {note::D4, 0, vol::Empty, fx::KeyOff, 0}, {46080, 46080, 46081, 46081}},
        {"K00 with a note and an instrument number", {note::D4, 1, vol::Empty, fx::KeyOff, 0},
         {46080, 46080, 46081, 46081}},
        {"K00 beside F8", {note::D4, 0, vol::Byte(vol::TonePorta, 8), fx::KeyOff, 0}, {46080, 46080, 46080, 44800}},
    };
    for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
        ZSS_SetPlayerRules(rules);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            Play(EnvelopeSong({{0, 0, {note::C4, 1}}, {1, 0, c.Row1}}, 2));
            std::vector<int> seen;
            for (int t = 0; t < 4; ++t) {
                Step();
                seen.push_back(static_cast<int>(Voice(0).Period) * 10 + ((Voice(0).Flags & ZSS_VF_RELEASED) ? 1 : 0));
            }
            EXPECT_EQ(seen, c.Seen) << (rules == ZSS_Rules::Ft2 ? "FT2's rules" : "the system's rules");
            EndPlay();
        }
    }
}

TEST_F(NoteDelayAndKeyOff, SetEnvelopePositionShowsThatTicksValue) {
    Play(EnvelopeSong({{0, 0, {note::C4, 1}},
                       {1, 0, EffectCell(fx::EnvelopePosition, 0x05)},
                       {2, 0, EffectCell(fx::EnvelopePosition, 0x20)}}));
    Step(6);
    EXPECT_EQ(Voice(0).EnvelopeVolume, 64);
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 32);
    Step(5);
    Step();
    EXPECT_EQ(Voice(0).EnvelopeVolume, 0);  // past the last point
}
