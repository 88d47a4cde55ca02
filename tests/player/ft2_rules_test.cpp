// Each named FT2 rule on a small song under both settings: what the system's own rules give and
// what FT2's give, tick by tick.
#include <functional>

#include "core/engine.h"
#include "core/rules.h"
#include "player_fixture.h"
#include "render/song_follower.h"

namespace {
using Probe = std::function<int(PlayerTest&)>;

// One row of the table that Cases() builds and UnderBothSettings plays. The song is held by value,
// so a builder may go on changing its own copy for the next case after pushing this one.
struct RuleCase {
    // Becomes part of the generated test's name, so it must hold only letters, digits and
    // underscores.
    const char* Rule;  // the rule's name in core/rules.h, without ZSS_FT2_
    const char* What;
    XmSong Song;
    Probe Read;  // after each tick
    // One expected value per tick. The length of each list also decides how many ticks are stepped
    // under that setting, so adding a value lengthens the play.
    std::vector<int> System, Ft2;
};

// Joins the player fixture to googletest's parameter interface. The test body hands itself to the
// case's probe as the PlayerTest.
class Ft2Rules : public PlayerTest, public testing::WithParamInterface<RuleCase> {};
}  // namespace

// After the step: how loud the voice is heard, 0 once the device stopped it.
static int Heard(PlayerTest&) {
    // Read from the engine's own voice table, not through the fixture's Voice(0), because here the
    // ACTIVE flag counts as well: an inactive voice gives 0 whatever its FinalVolume still holds.
    // FinalVolume also takes in the envelope, the fade-out and the global volume, which
    // VoiceVolume leaves out.
    const ZSS_Voice& v = ZSS_Voices().Table[0];
    return (v.Flags & ZSS_VF_ACTIVE) ? v.FinalVolume : 0;
}
static int EnvelopeVolume(PlayerTest& t) { return t.Voice(0).EnvelopeVolume; }
// The number of the instrument the voice plays, 0 for none.
static int VoiceInstrument(PlayerTest& t) {
    // Compares pointers to find the instrument. The index counts from 0 but pattern cells count
    // instruments from 1, hence i + 1, with 0 left free for "none".
    for (int i = 0; i < t.Module->InstrumentCount; ++i)
        if (t.Voice(0).Instrument == t.Module->Instruments[i]) return i + 1;
    return 0;
}

// Whether the voice sounds after the tick; then its sample runs out, as a short one would.
static int SoundsThenRunsOut(PlayerTest&) {
    // This probe changes what it reads, so it must run exactly once after each tick. Because
    // ACTIVE is cleared every time, a 1 on a later tick means the player started the voice anew in
    // that tick.
    ZSS_Voice& v = ZSS_Voices().Table[0];
    int sounds = (v.Flags & ZSS_VF_ACTIVE) ? 1 : 0;
    ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
    return sounds;
}

// 1 on a tick where the voice's sample starts (again).
static int Starts(PlayerTest& t) { return (t.Voice(0).Flags & ZSS_VF_START) ? 1 : 0; }
static int VoiceVolume(PlayerTest& t) { return t.Voice(0).Volume; }
// The period as the voice plays it, with vibrato, arpeggio and glissando in it. Cases that want
// the channel's underlying period read Channel(0).Period instead.
static int VoicePeriod(PlayerTest& t) { return static_cast<int>(t.Voice(0).Period); }
static int VoiceRate(PlayerTest&) { return static_cast<int>(ZSS_Voices().Table[0].Frequency); }

// A song whose flags ask for Amiga frequencies.
static XmSong AmigaSong(std::vector<RowCell> cells, uint16_t speed, int8_t finetune = 0) {
    XmSong song = SongWith(std::move(cells), speed);
    // Bit 0 of the flags asks for linear frequencies, so 0 selects Amiga ones. The case on linear
    // frequencies sets the flags back to 1.
    song.Flags = 0;
    // Finetune counts 128ths of a semitone: +64 is half a semitone, or 32 units of linear period.
    song.Instruments[0].Samples[0].Finetune = finetune;
    return song;
}

// The plain instrument with a volume envelope from 64 down to 0 over four ticks.
static XmInstrument FallingInstrument() {
    XmInstrument instrument = PlainInstrument(64);
    // The value falls by 16 a tick (64, 48, 32, 16, 0) and then stays at 0, so each reading tells
    // how many ticks have passed since the envelope last started. A 64 in an expected list
    // therefore marks a restart.
    instrument.VolumeEnvelope.Points = {{0, 64}, {4, 0}};
    // Flag 1 switches the envelope on. Flag 2, added by the cases that need a hold, switches on
    // the sustain point.
    instrument.VolumeEnvelope.Flags = 1;
    return instrument;
}

// Replaces the whole instrument list, so instrument 1 is the falling one and any other number is
// missing. At speed 3, four envelope steps span more than one row, which lets row 1 show whether
// the envelope went on (16) or started again (64).
static XmSong FallingSong(std::vector<RowCell> cells, uint16_t speed = 6) {
    XmSong song = SongWith(std::move(cells), speed);
    song.Instruments = {FallingInstrument()};
    return song;
}

// The plain instrument whose notes from C-5 up play a second sample, empty, of volume 8 and
// panning 200.
static XmSong EmptySampleSong(std::vector<RowCell> cells) {
    // At speed 1 a row is a single tick, so entry n of an expected list belongs to row n.
    XmSong song = SongWith(std::move(cells), 1);
    XmSample empty;
    empty.Volume = 8;
    empty.Panning = 200;
    song.Instruments[0].Samples.push_back(empty);
    // Notes count from 1 and KeyMap from 0, hence the C5 - 1. The value 1 is the index of the
    // sample just pushed; keys below C-5 keep the instrument's first sample.
    for (int k = note::C5 - 1; k < 96; ++k) song.Instruments[0].KeyMap[k] = 1;
    return song;
}

static int VoicePanning(PlayerTest& t) { return t.Voice(0).Panning; }
// The number of the instrument whose first sample the voice plays, 0 for none.
static int VoiceSampleInstrument(PlayerTest& t) {
    // Looks at the sample the voice plays, not at its instrument pointer, since the rule tested
    // with it is about which sample a restart takes. Only the first sample of each instrument is
    // compared, so a voice on a second sample gives 0.
    for (int i = 0; i < t.Module->InstrumentCount; ++i)
        if (ZSS_Voices().Table[0].Sample == ZSS_InstrumentSample(t.Module->Instruments[i], 0)) return i + 1;
    return 0;
}

// Builds the whole table. In each entry the first list is for the system's rules and the second
// for FT2's. push_back copies the song, which is why several blocks alter one cell of `song` and
// push it again. Test names carry the position in this table, so a case inserted in the middle
// renumbers those after it.
static std::vector<RuleCase> Cases() {
    std::vector<RuleCase> cases;
    // Speed 3, so row 1 begins at the fourth value. The system's rules show 64 there, a restart;
    // under FT2's the envelope goes on with 16 and then rests at 0.
    cases.push_back({"INSTRUMENT_RESETS", "a note without instrument number restarts no envelope",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::C4}}}, 3), EnvelopeVolume,
                     {64, 48, 32, 64, 48, 32}, {64, 48, 32, 16, 0, 0}});
    // The mirror image of the case before: here the number comes without a note, and it is FT2
    // that shows 64 on the fourth value.
    cases.push_back({"INSTRUMENT_RESETS", "an instrument number alone restarts the envelope",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::None, 1}}}, 3), EnvelopeVolume,
                     {64, 48, 32, 16, 0, 0}, {64, 48, 32, 64, 48, 32}});
    {
        // Instrument 2 alone on row 1 becomes the channel's: the note on row 2 plays it.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::None, 2}}, {2, 0, {note::C4}}}, 1);
        song.Instruments = {PlainInstrument(64), PlainInstrument(16)};
        // On row 1 the voice still plays instrument 1 even under FT2's rules. The number is only
        // kept for the channel, and the note on row 2, which has none of its own, picks it up.
        cases.push_back({"INSTRUMENT_RESETS", "an instrument number alone becomes the channel's instrument", song,
                         VoiceInstrument, {1, 1, 1}, {1, 1, 2}});
    }
    {
        // Key off with an instrument number on row 1, and K00 with one: the envelope leaves its
        // sustain point in FT2 too, restarting nothing.
        XmSong song = FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff, 1}}}, 3);
        // The sustain point, index 1, holds the envelope at 32 from tick 2. The first tick of the
        // release still reads 32, then 16 and 0 follow; a restart would show 64 as the fourth
        // value instead. The seventh value is row 2's first tick.
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {2, 32}, {4, 0}};
        song.Instruments[0].VolumeEnvelope.SustainPoint = 1;
        song.Instruments[0].VolumeEnvelope.Flags = 3;
        cases.push_back({"INSTRUMENT_RESETS", "a key off with an instrument number releases", song,
                         EnvelopeVolume, {64, 48, 32, 32, 16, 0, 0}, {64, 48, 32, 32, 16, 0, 0}});
        // Swaps the key-off note for the K00 effect on row 1. The expected lists stay the same,
        // since both must release alike.
        song.Patterns[0].At(1, 0) = {note::None, 1, vol::Empty, fx::KeyOff, 0x00};
        cases.push_back({"INSTRUMENT_RESETS", "K00 with an instrument number releases", song, EnvelopeVolume,
                         {64, 48, 32, 32, 16, 0, 0}, {64, 48, 32, 32, 16, 0, 0}});
    }
    // The song has one instrument, so number 5 is missing. The system's rules keep the voice at
    // the sample's volume of 48; FT2's silence it from row 1's first tick.
    cases.push_back({"MISSING_INSTRUMENT_CUTS", "a note with an instrument the module lacks cuts the voice",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::C4, 5}}}, 2), Heard,
                     {48, 48, 48, 48}, {48, 48, 0, 0}});
    // Unlike the missing number 5 above, 200 does not cut under FT2's rules: it counts as no
    // number at all. The volume therefore stays at the 16 set on row 0 instead of going to the
    // default 48.
    cases.push_back({"MISSING_INSTRUMENT_CUTS", "an instrument number past 128 is none",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(16)}}, {1, 0, {note::C4, 200}}}, 2), Heard,
                     {16, 16, 48, 48}, {16, 16, 16, 16}});
    // A slide parameter moves the period by four times its value on each tick after the first. 102
    // thus takes 8 off in either unit: 4608 to 4600, or 1712 to 1704.
    cases.push_back({"AMIGA_PERIODS", "a note and a slide up in Amiga periods",
                     AmigaSong({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x02}}}, 3), VoicePeriod,
                     {4608, 4600, 4592}, {1712, 1704, 1696}});
    // C0 means x = 12 and y = 0. Counted from the row's end at speed 3, tick 1 plays y, the note
    // itself, and tick 2 plays x, an octave up. In linear units that is 4608 - 12 x 64 = 3840; in
    // Amiga units the period halves from 1712 to 856.
    cases.push_back({"AMIGA_PERIODS", "the arpeggio's octave on FT2's Amiga table",
                     AmigaSong({{0, 0, {note::C4, 1, vol::Empty, fx::Arpeggio, 0xC0}}}, 3), VoicePeriod,
                     {4608, 4608, 3840}, {1712, 1712, 856}});
    // Half a semitone above 8363 Hz is 8363 x 2^(1/24), about 8608, which is what the linear rate
    // gives. FT2's Amiga periods come out slightly lower, at 8604.
    cases.push_back({"AMIGA_PERIODS", "the rate of an Amiga period, finetune +64",
                     AmigaSong({{0, 0, {note::C4, 1}}}, 3, 64), VoiceRate, {8608}, {8604}});
    {
        XmSong song = AmigaSong({{0, 0, {note::C4, 1}}}, 3, 64);
        song.Flags = 1;
        cases.push_back({"AMIGA_PERIODS", "linear frequencies stay linear", song, VoiceRate, {8608}, {8608}});
    }
    // Starts at volume 0 so that a slide down could not show. Under FT2's rules the x of 1 counts
    // and y is ignored, giving one step up on each of ticks 1 to 3.
    cases.push_back({"SLIDE_UP_WINS", "A11 from volume 0 fades in",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(0), fx::VolumeSlide, 0x11}}}, 4), VoiceVolume,
                     {0, 0, 0, 0}, {0, 1, 2, 3}});
    // G20 sets 32 on row 0. On row 1 the first tick does not slide, then x = 2 adds 2 on each of
    // the other two ticks under FT2's rules, while the system's leave 32. The probe reads the
    // player, since the global volume belongs to no channel.
    cases.push_back({"SLIDE_UP_WINS", "H21 slides the global volume up",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::GlobalVolume, 0x20}},
                               {1, 0, EffectCell(fx::GlobalVolumeSlide, 0x21)}},
                              3),
                     [](PlayerTest&) { return int(ZSS_Player().SongVolume); }, {32, 32, 32, 32, 32, 32},
                     {32, 32, 32, 32, 34, 36}});
    // One value per row. EA4 gives 36; EA0 stays there under the system's rules and goes to 40
    // under FT2's. EB2 and EB0 follow the same way, 38 then 36. The volume column's fine slide of
    // 0 on the last row changes nothing under either, so the memory belongs to the effect column
    // alone.
    cases.push_back({"FINE_VOLUME_MEMORY", "EA0 and EB0 repeat the last step",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(32)}},
                               {1, 0, EffectCell(fx::FineVolumeUp, 4)},
                               {2, 0, EffectCell(fx::FineVolumeUp, 0)},
                               {3, 0, EffectCell(fx::FineVolumeDown, 2)}, {4, 0, EffectCell(fx::FineVolumeDown, 0)},
                               {5, 0, VolumeCell(vol::Byte(vol::FineSlideUp, 0))}},
                              1),
                     VoiceVolume, {32, 36, 36, 34, 34, 34}, {32, 36, 40, 38, 36, 36}});
    {
        // A fade-out of 32767 ends within two ticks of the key off; instrument 1 alone comes after.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff}}, {2, 0, {note::None, 1}}}, 3);
        XmInstrument& ins = song.Instruments[0];
        // A level envelope with its sustain switched on. Without a volume envelope the key off
        // itself would silence the note under both settings, as the KEY_OFF_SILENCES case shows,
        // and the fade-out would not be what is tested.
        ins.VolumeEnvelope.Points = {{0, 64}, {10, 64}};
        ins.VolumeEnvelope.Flags = 3;
        // The fade-out volume starts at 32768, so the first tick after the key off leaves 1 and
        // the second 0. Already at 1, a volume of 48 is heard as 0, hence the zero on row 1's
        // first tick.
        ins.Fadeout = 32767;
        cases.push_back({"FADE_OUT_KEEPS_VOICE", "a faded note comes back with an instrument number", song, Heard,
                         {48, 48, 48, 0, 0, 0, 0, 0, 0}, {48, 48, 48, 0, 0, 0, 48, 48, 48}});
    }
    // One value per row. After each of the two key offs, a new volume of 32, once from the volume
    // column and once from C20, is heard under FT2's rules; under the system's the voice stays
    // silent to the end.
    cases.push_back({"KEY_OFF_SILENCES", "without volume envelope a key off silences, a volume byte is heard",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff}}, {2, 0, VolumeCell(vol::Volume(32))},
                               {3, 0, EffectCell(fx::KeyOff, 0x00)}, {4, 0, EffectCell(fx::SetVolume, 0x20)}},
                              1),
                     Heard, {48, 0, 0, 0, 0}, {48, 0, 32, 0, 32}});
    // The system spreads the 16 steps over 0 to 255 by multiplying by 17 (15 gives 255, 8 gives
    // 136, 4 gives 68). FT2 multiplies by 16: 240, 128, 64. Row 2 also shows that under FT2's
    // rules the panning waits for the delayed note: 128 on tick 0, 64 on tick 1.
    cases.push_back({"PANNING_STEPS_OF_16", "the volume column's panning CF, C8, and C4 on a delayed note",
                     SongWith({{0, 0, {note::C4, 1, vol::Byte(vol::SetPanning, 15)}},
                               {1, 0, VolumeCell(vol::Byte(vol::SetPanning, 8))},
                               {2, 0, {note::C4, 1, vol::Byte(vol::SetPanning, 4), fx::NoteDelay, 1}}},
                              2),
                     [](PlayerTest& t) { return int(t.Voice(0).Panning); }, {255, 255, 136, 136, 68, 68},
                     {240, 240, 128, 128, 128, 64}});
    // Under FT2's rules the note on row 1 takes volume 8 from the empty sample, and row 2's number
    // alone takes it again. The C-4 on row 3 has no number, so it leaves 8 in place. The system's
    // rules skip the empty sample's defaults and stay at 48.
    cases.push_back({"EMPTY_SAMPLE_DEFAULTS", "a note on an empty sample, then its instrument alone, then a note",
                     EmptySampleSong({{0, 0, {note::C4, 1}}, {1, 0, {note::C5, 1}}, {2, 0, {note::None, 1}}, {3, 0, {note::C4}}}),
                     VoiceVolume, {48, 48, 48, 48}, {48, 8, 8, 8}});
    // Here row 2 plays a C-4 with its number, so the first sample's panning of 100 returns. The
    // number alone on row 3 then refers to that sample and not to the empty one.
    cases.push_back({"EMPTY_SAMPLE_DEFAULTS", "its panning too, until a note starts a sample",
                     EmptySampleSong({{0, 0, {note::C4, 1}}, {1, 0, {note::C5, 1}}, {2, 0, {note::C4, 1}}, {3, 0, {note::None, 1}}}),
                     VoicePanning, {100, 100, 100, 100}, {100, 200, 100, 100}});
    cases.push_back({"E90_RESTARTS", "E90 without a note starts the last note again on the first tick",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::Retrigger, 0)}}, 3), Starts,
                     {1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}});
    cases.push_back({"E90_RESTARTS", "E90 beside a note starts it once",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::D4, 0, vol::Empty, fx::Retrigger, 0}}}, 3), Starts,
                     {1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0}});
    {
        // Orders 0, 1, 1 with restart position 1: BFF on order 0's row 1 goes past the song.
        XmSong song = SongWith({{1, 0, EffectCell(fx::PositionJump, 0xFF)}}, 1, 2, 2);
        song.Patterns.push_back(XmEmptyPattern(2, 2));
        // Orders 1 and 2 share a pattern, so only the order number read by the probe tells where
        // the jump went.
        song.Orders = {0, 1, 1};
        song.RestartPosition = 1;
        // At speed 1 each pattern gives two values. The system's rules limit FF to the last order,
        // 2, and the song's end then leads to the restart position: 0, 0, 2, 2, 1. FT2 goes
        // straight to the restart position: 0, 0, 1, 1, 2.
        cases.push_back({"JUMP_PAST_END_RESTARTS", "BFF goes to the restart position, not the last order", song,
                         [](PlayerTest& t) { return int(t.State().Order); }, {0, 0, 2, 2, 1}, {0, 0, 1, 1, 2}});
        // Order 2 exists, so this jump must not be caught by the rule; both settings give the list
        // the system gave for BFF.
        song.Patterns[0].At(1, 0) = EffectCell(fx::PositionJump, 0x02);
        cases.push_back({"JUMP_PAST_END_RESTARTS", "B02 within the song jumps there under both", song,
                         [](PlayerTest& t) { return int(t.State().Order); }, {0, 0, 2, 2, 1}, {0, 0, 2, 2, 1}});
    }
    // EE2 plays the row three times, so nine ticks. The pattern delay sits on channel 1 because a
    // cell holds only one effect. FT2 starts the note on tick 1 of each pass (values 1, 4, 7); the
    // system starts the repeats' notes on their tick 0 (values 3 and 6).
    cases.push_back({"DELAY_IN_REPEATS", "ED1 beside EE2 plays the note on tick 1 of each repeat",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 1}}, {0, 1, EffectCell(fx::PatternDelay, 2)}},
                              3),
                     Starts, {0, 1, 0, 1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 1, 0}});
    cases.push_back({"DELAY_IN_REPEATS", "ED2 beside EE1, on the repeat's last tick",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 2}}, {0, 1, EffectCell(fx::PatternDelay, 1)}},
                              3),
                     Starts, {0, 0, 1, 0, 1, 0, 0}, {0, 0, 1, 0, 0, 1, 0}});
    cases.push_back({"DELAY_IN_REPEATS", "ED0 beside EE1 plays once, on the row's first tick",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 0}}, {0, 1, EffectCell(fx::PatternDelay, 1)}},
                              3),
                     Starts, {1, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}});
    // Under FT2's rules the repeat's tick 0 (fourth value) restarts the sample and the first
    // pass's tick 0 is the note itself. The system's rules restart on the repeat's last tick
    // instead.
    cases.push_back({"DELAY_IN_REPEATS", "E93 beside EE1 restarts on the repeat's tick 0",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Retrigger, 3}}, {0, 1, EffectCell(fx::PatternDelay, 1)}},
                              3),
                     Starts, {1, 0, 0, 0, 0, 1}, {1, 0, 0, 1, 0, 0}});
    // At speed 2 a pass has only ticks 0 and 1. FT2 numbers them afresh in each pass, so tick 2
    // never comes; under the system's rules the voice is released within the repeat.
    cases.push_back({"DELAY_IN_REPEATS", "K02 beside EE1 at speed 2 never releases",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::KeyOff, 2}}, {0, 1, EffectCell(fx::PatternDelay, 1)}},
                              2),
                     Heard, {48, 48, 48, 0}, {48, 48, 48, 48}});
    // 037 is 7 semitones up on tick 1 (4608 - 448 = 4160) and 3 on tick 2 (4416). FT2's second
    // pass repeats the first exactly, base note included.
    cases.push_back({"DELAY_IN_REPEATS", "037 beside EE1 steps in each repeat as on the first pass",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Arpeggio, 0x37}}, {0, 1, EffectCell(fx::PatternDelay, 1)}},
                              3),
                     VoicePeriod, {4608, 4160, 4416, 4160, 4416, 4608}, {4608, 4160, 4416, 4608, 4160, 4416}});
    {
        // C-4 01 R81, then instrument 2 alone beside R00: the restarts play instrument 2's sample.
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x81}},
                                {1, 0, {note::None, 2, vol::Empty, fx::MultiRetrig, 0x00}}},
                               2);
        song.Instruments = {PlainInstrument(64), PlainInstrument(16)};
        // R81 restarts on every tick and its 8 leaves the volume alone. The number on row 1 has no
        // note, yet under FT2's rules the restarts take instrument 2's sample from row 1's first
        // tick on.
        cases.push_back({"RETRIG_TAKES_INSTRUMENT", "Rxy after an instrument number alone plays its sample", song,
                         VoiceSampleInstrument, {1, 1, 1, 1}, {1, 1, 2, 2}});
        song.Patterns[0].At(1, 0) = EffectCell(fx::MultiRetrig, 0x00);
        cases.push_back({"RETRIG_TAKES_INSTRUMENT", "without one the sounding sample restarts under both", song,
                         VoiceSampleInstrument, {1, 1, 1, 1}, {1, 1, 1, 1}});
    }
    // The fourth value is row 1's tick 0, where the old envelope still runs at 16. On tick 1 FT2
    // plays C-4 again and the envelope starts over at 64.
    cases.push_back({"NOTE_DELAY_ROW", "ED1 without a note plays the last note again",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::NoteDelay, 1)}}, 3), EnvelopeVolume,
                     {64, 48, 32, 16, 0, 0}, {64, 48, 32, 16, 64, 48}});
    // Compare the first INSTRUMENT_RESETS case: an undelayed note without a number leaves the
    // envelope running under FT2's rules, but a delayed one restarts it. A change that treats the
    // two alike breaks one of these cases.
    cases.push_back({"NOTE_DELAY_ROW", "a delayed note without instrument number restarts the envelope",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::C4, 0, vol::Empty, fx::NoteDelay, 1}}}, 3),
                     EnvelopeVolume,
                     {64, 48, 32, 16, 64, 48}, {64, 48, 32, 16, 64, 48}});
    // The system sets 48 on row 1's first tick, ahead of the note. FT2 holds it back with the note
    // until tick 2, the last value.
    cases.push_back({"NOTE_DELAY_ROW", "the volume column's volume waits for the delayed note",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(16)}},
                               {1, 0, {note::C4, 1, vol::Volume(48), fx::NoteDelay, 2}}},
                              3),
                     VoiceVolume,
                     {16, 16, 16, 48, 48, 48}, {16, 16, 16, 16, 16, 48}});
    // Only what belongs to a row's first tick waits for the delayed note. The slide still adds 2
    // on ticks 1 and 2, the same under both settings.
    cases.push_back({"NOTE_DELAY_ROW", "the volume column's slide still steps on the later ticks",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(16)}},
                               {1, 0, {note::None, 0, vol::Byte(vol::SlideUp, 2), fx::NoteDelay, 2}}},
                              3),
                     VoiceVolume,
                     {16, 16, 16, 16, 18, 20}, {16, 16, 16, 16, 18, 20}});
    // Order matters here: the note first sets the default volume of 48 and the fine slide then
    // takes 8 off, giving 40. Done the other way round, the default would wipe out the slide.
    cases.push_back({"ED0_IS_NO_DELAY", "ED0 beside a note and a fine slide: the note first, then the slide",
                     SongWith({{0, 0, {note::C4, 1, vol::Volume(16)}},
                               {1, 0, {note::C4, 1, vol::Byte(vol::FineSlideDown, 8), fx::NoteDelay, 0}}},
                              2),
                     VoiceVolume, {16, 16, 48, 48}, {16, 16, 40, 40}});
    cases.push_back({"ED0_IS_NO_DELAY", "ED0 beside an instrument number alone restarts the envelope",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::None, 1, vol::Empty, fx::NoteDelay, 0}}}, 3),
                     EnvelopeVolume, {64, 48, 32, 16, 0, 0}, {64, 48, 32, 64, 48, 32}});
    // ED2 on row 1 plays C-4 again on its tick 2 (sixth value). Row 2's ED0 must not take up that
    // delay as a memory, so its three ticks start nothing.
    cases.push_back({"ED0_IS_NO_DELAY", "ED0 without a note after ED2 plays nothing again",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::NoteDelay, 2)}, {2, 0, EffectCell(fx::NoteDelay, 0)}},
                              3),
                     Starts, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0}});
    {
        // Channel 1 sets speed 1 on row 0 and speed 3 on row 1: row 0 has no later ticks.
        auto speedOneThenThree = [](RowCell first, RowCell second) {
            // The speed effects sit on channel 1 to leave channel 0's effect column free. A speed
            // applies to the row that sets it, so the first value is all of row 0 and the other
            // three are row 1.
            return SongWith({first, {0, 1, EffectCell(fx::SetSpeed, 1)}, second, {1, 1, EffectCell(fx::SetSpeed, 3)}});
        };
        // Under FT2's rules a slide stores its parameter on the ticks where it acts. Row 0 has no
        // such tick, so 100 finds nothing to repeat. The system stores it at once and slides 4 x
        // 16 = 64 a tick.
        cases.push_back({"MEMORY_ON_LATER_TICKS", "110 on a row of speed 1 leaves 100 without a speed",
                         speedOneThenThree({0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x10}},
                                           {1, 0, EffectCell(fx::PortaUp, 0x00)}),
                         VoicePeriod, {4608, 4608, 4544, 4480}, {4608, 4608, 4608, 4608}});
        cases.push_back({"MEMORY_ON_LATER_TICKS", "A0F on a row of speed 1 leaves A00 without a slide",
                         speedOneThenThree({0, 0, {note::C4, 1, vol::Empty, fx::VolumeSlide, 0x0F}},
                                           {1, 0, EffectCell(fx::VolumeSlide, 0x00)}),
                         VoiceVolume, {48, 48, 33, 18}, {48, 48, 48, 48}});
        cases.push_back({"MEMORY_ON_LATER_TICKS", "the volume column's B8 at speed 1 leaves 440 without a depth",
                         speedOneThenThree({0, 0, {note::C4, 1, vol::Byte(vol::Vibrato, 8)}},
                                           {1, 0, EffectCell(fx::Vibrato, 0x40)}),
                         VoicePeriod, {4608, 4608, 4602, 4597}, {4608, 4608, 4608, 4608}});
        // The counterpart of the B8 case: the vibrato speed from the volume column is stored on
        // the first tick even by FT2, so 408 has a speed to go with its depth. The 4632 on the
        // last tick proves it.
        cases.push_back({"MEMORY_ON_LATER_TICKS", "the volume column's A4 at speed 1 stays for 408",
                         speedOneThenThree({0, 0, {note::C4, 1, vol::Byte(vol::VibratoSpeed, 4)}},
                                           {1, 0, EffectCell(fx::Vibrato, 0x08)}),
                         VoicePeriod, {4608, 4608, 4602, 4597}, {4608, 4608, 4608, 4632}});
        // At speed 2 row 0 has one later tick. That is enough to store the parameter, and both
        // settings agree.
        cases.push_back({"MEMORY_ON_LATER_TICKS", "110 on a row of speed 2 is remembered under both",
                         SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x10}}, {1, 0, EffectCell(fx::PortaUp, 0x00)}}, 2),
                         VoicePeriod, {4608, 4544, 4544, 4480}, {4608, 4544, 4544, 4480}});
    }
    {
        // Instrument 5 is missing; instrument 2 plays its notes 30 semitones higher.
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Volume(16), fx::SetPanning, 0x20}},
                                {1, 0, {note::E4, 5}},
                                {2, 0, {note::None, 1}},
                                {3, 0, {note::D4}}},
                               1);
        // At speed 1 each value is a row. Under FT2's rules the missing instrument on row 1 puts
        // the volume to 0, and neither instrument 1's number alone nor the numberless D-4 brings a
        // default back. The system goes to 48 on row 1.
        cases.push_back({"MISSING_INSTRUMENT_DEFAULTS", "a missing instrument's volume 0 stays for an instrument number alone",
                         song, VoiceVolume, {16, 48, 48, 48}, {16, 0, 0, 0}});
        cases.push_back({"MISSING_INSTRUMENT_DEFAULTS", "the panning stays", song, VoicePanning, {32, 100, 100, 100},
                         {32, 32, 32, 32}});
        song.Instruments.push_back(PlainInstrument(64, 200));
        song.Instruments[1].Samples[0].RelativeNote = 30;
        song.Patterns[0].At(2, 0) = {note::F7, 2};
        // Volume and panning are packed into one number; panning stays below 1000, so they cannot
        // run together. 16032 is volume 16 at panning 32, and 64200 would be instrument 2's
        // defaults. F-7 raised by 30 semitones is out of range, and FT2's plain 32 shows volume 0
        // and the old panning.
        cases.push_back({"MISSING_INSTRUMENT_DEFAULTS", "also for an ignored note's instrument number", song,
                         [](PlayerTest& t) { return VoiceVolume(t) * 1000 + VoicePanning(t); }, {16032, 48100, 64200, 64200},
                         {16032, 32, 32, 32}});
    }
    // Tremor 01 sounds one tick and rests two. When the count starts again, row 1 gives the same
    // 48, 48, 0 as row 0; under the system's rules the cycle runs on across the row.
    cases.push_back({"INSTRUMENT_RESETS_TREMOR", "an instrument number alone starts the tremor's count again",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x01}},
                               {1, 0, {note::None, 1, vol::Empty, fx::Tremor, 0x01}}},
                              3),
                     VoiceVolume, {48, 48, 0, 48, 0, 48}, {48, 48, 0, 48, 48, 0}});
    cases.push_back({"INSTRUMENT_RESETS_TREMOR", "a note without instrument number leaves the count under both",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x01}},
                               {1, 0, {note::C4, 0, vol::Empty, fx::Tremor, 0x01}}},
                              3),
                     VoiceVolume, {48, 48, 0, 0, 0, 48}, {48, 48, 0, 0, 0, 48}});
    // 3FF moves 4 x 255 = 1020 a tick, so the one sliding tick reaches 3588, short of G-5 at 3392.
    // FT2 still regards C-4 as the last note started, and the delayed replay goes back to 4608.
    cases.push_back({"PORTA_KEEPS_NOTE", "ED1 without a note after a tone portamento plays the last note started",
                     SongWith({{0, 0, {note::C4, 1}},
                               {1, 0, {note::G5, 0, vol::Empty, fx::TonePorta, 0xFF}},
                               {2, 0, EffectCell(fx::NoteDelay, 1)}},
                              2),
                     VoicePeriod, {4608, 4608, 4608, 3588, 3588, 3588}, {4608, 4608, 4608, 3588, 3588, 4608}});
    cases.push_back({"PORTA_KEEPS_NOTE", "E91 after a tone portamento restarts the last note started",
                     SongWith({{0, 0, {note::C4, 1}},
                               {1, 0, {note::G5, 0, vol::Empty, fx::TonePorta, 0xFF}},
                               {2, 0, EffectCell(fx::Retrigger, 1)}},
                              2),
                     VoicePeriod, {4608, 4608, 4608, 3588, 3588, 3588}, {4608, 4608, 4608, 3588, 3588, 4608}});
    // FT2's wave starts upwards in period and one tick later than the system's, and swings four
    // times as far: 119 units at its peak against 29.
    cases.push_back({"VIBRATO", "48F: FT2's depth and direction, still on the first tick",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}}}), VoicePeriod,
                     {4608, 4587, 4579, 4587, 4608, 4629}, {4608, 4608, 4692, 4727, 4692, 4608}});
    // Row 2 tells the settings apart: FT2 resumes where the wave stopped and shows its peak, 4727,
    // on tick 1, while the system starts the wave afresh.
    cases.push_back({"VIBRATO", "the wave goes on after a row without vibrato",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}}, {2, 0, EffectCell(fx::Vibrato, 0x00)}},
                              3),
                     VoicePeriod,
                     {4608, 4587, 4579, 4608, 4608, 4608, 4608, 4587, 4579},
                     {4608, 4608, 4692, 4608, 4608, 4608, 4608, 4727, 4692}});
    cases.push_back({"VIBRATO", "a note with an instrument number restarts the wave, one without keeps it",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                               {1, 0, {note::C4, 0, vol::Empty, fx::Vibrato, 0x00}},
                               {2, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x00}}},
                              3),
                     VoicePeriod, {4608, 4587, 4579, 4587, 4608, 4629, 4637, 4629, 4608},
                     {4608, 4608, 4692, 4608, 4727, 4692, 4608, 4608, 4692}});
    // Both settings agree, unlike the vibrato above: the tremolo's wave goes back to its start
    // with any of these notes. Row 1's first tick still shows the 64 last played, then 48 marks
    // the wave's zero.
    cases.push_back({"VIBRATO", "the tremolo's wave restarts with a note without instrument number under both",
                     SongWith({{0, 0, {49, 1, 0, 0x07, 0x8F}}, {1, 0, {49, 0, 0, 0x07, 0x00}}}, 3), Heard,
                     {48, 48, 64, 64, 48, 64}, {48, 48, 64, 64, 48, 64}});
    // The row's first tick repeats 4692, the last pitch of row 0, rather than dropping to the base
    // of 4608. The wave moves on only from tick 1.
    cases.push_back({"VIBRATO", "4xy into 6xy keeps the vibrato's offset on the first tick",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                               {1, 0, EffectCell(fx::VibratoVolumeSlide, 0x00)}},
                              3),
                     VoicePeriod, {4608, 4587, 4579, 4587, 4608, 4629}, {4608, 4608, 4692, 4692, 4727, 4692}});
    // Three rows of three ticks. Row 1 opens at the base because 4xy has given way to E40,
    // although B0 vibrates on its later ticks. Row 2 opens at 4692, the pitch B0 left, and falls
    // to 4608 on tick 1, since 100 has no speed to slide with.
    cases.push_back({"ROW_KEEPS_PITCH_OFFSET", "4xy giving way to E40 sets the base back, E40 giving way to 100 keeps the Bx pitch",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                               {1, 0, {note::None, 0, vol::Byte(vol::Vibrato, 0), fx::VibratoControl, 0x00}},
                               {2, 0, EffectCell(fx::PortaUp, 0x00)}},
                              3),
                     VoicePeriod, {4608, 4587, 4579, 4587, 4608, 4629, 4608, 4608, 4608},
                     {4608, 4608, 4692, 4608, 4727, 4692, 4692, 4608, 4608}});
    // Under FT2's rules row 2 opens at the held 4692, but its tick 1 counts x = 1 from the base:
    // 4608 - 64 = 4544, not 4692 - 64.
    cases.push_back({"ROW_KEEPS_PITCH_OFFSET", "an arpeggio's first tick keeps the Bx pitch, the row after it sets the base back",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                               {1, 0, {note::None, 0, vol::Byte(vol::Vibrato, 0), fx::VibratoControl, 0x00}},
                               {2, 0, EffectCell(fx::Arpeggio, 0x10)},
                               {3, 0, EffectCell(fx::VibratoControl, 0x00)}},
                              2),
                     VoicePeriod, {4608, 4587, 4579, 4587, 4608, 4544, 4608, 4608},
                     {4608, 4608, 4608, 4692, 4692, 4544, 4608, 4608}});
    {
        XmSong song = SongWith({{0, 0, {note::C4, 1}}});
        song.Instruments[0].Samples[0].Finetune = -1;
        // -1 is half a period unit, which the system drops. FT2 rounds down to a whole sixteenth
        // of a semitone, and one sixteenth is 64 / 16 = 4 units, hence 4612.
        cases.push_back({"FINETUNE_STEPS", "finetune -1 on FT2's sixteenths of a semitone", song, VoicePeriod,
                         {4608}, {4612}});
    }
    // E50 is the lowest finetune, a full semitone flat, or 64 units. C-5 lies at 3840, so FT2's
    // target becomes 3904. The zeros on row 0 show that no target is set before the portamento.
    cases.push_back({"PORTA_TARGET_FINETUNE", "E50 retunes the note, and a tone portamento's target with it",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetFinetune, 0}},
                               {1, 0, {note::C5, 0, vol::Empty, fx::TonePorta, 0xFF}}},
                              2),
                     [](PlayerTest& t) { return int(t.Channel(0).TonePortaTarget); }, {0, 0, 3840, 3840},
                     {0, 0, 3904, 3904}});
    // Row 1 begins at the fifth value. Under FT2's rules its ticks 0 and 1 still read the finished
    // envelope and tick 2 starts it again at 64.
    cases.push_back({"RETRIGGER_RESTARTS_NOTE", "E92 restarts the envelope on tick 2, not on tick 0",
                     FallingSong({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::Retrigger, 2)}}, 4), EnvelopeVolume,
                     {64, 48, 32, 16, 0, 0, 0, 0}, {64, 48, 32, 16, 0, 0, 64, 48}});
    cases.push_back({"RETRIGGER_RESTARTS_NOTE", "E91 after a slide restarts the note's own period",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaDown, 0x04}}, {1, 0, EffectCell(fx::Retrigger, 1)}},
                              2),
                     VoicePeriod,
                     {4608, 4624, 4624, 4624}, {4608, 4624, 4624, 4608}});
    cases.push_back({"NOTE_CUT_AT_ONCE", "EC0 cuts on the first tick",
                     SongWith({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::NoteCut, 0)}}, 2), VoiceVolume,
                     {48, 48, 48, 48}, {48, 48, 0, 0}});
    {
        // A delayed key off releases, and FT2 restarts the envelope at once: the note plays on.
        XmSong song =
            FallingSong({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff, 0, vol::Empty, fx::NoteDelay, 1}}}, 3);
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {2, 32}, {4, 0}};
        song.Instruments[0].VolumeEnvelope.SustainPoint = 1;
        song.Instruments[0].VolumeEnvelope.Flags = 3;
        // The system releases on tick 1, and the envelope leaves its hold from 32 to 16. FT2 shows
        // 64 on the same tick: the envelope begins again and will reach its sustain point once
        // more.
        cases.push_back({"NOTE_DELAY_ROW", "a delayed key off holds the note again", song, EnvelopeVolume,
                         {64, 48, 32, 32, 32, 16}, {64, 48, 32, 32, 64, 48}});
    }
    // F1 stands for speed 16, 64 units a slide. Two slides on one tick cover the 128 units from
    // C-4 to D-4, so FT2 arrives on tick 1. The system keeps 301's speed of 1 and moves 8 a tick.
    cases.push_back({"VOLUME_PORTA_SPEED", "F1 with 301 slides twice a tick at F1's speed",
                     SongWith({{0, 0, {note::C4, 1}},
                               {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 1), fx::TonePorta, 0x01}}},
                              3),
                     [](PlayerTest& t) { return int(t.Channel(0).Period); }, {4608, 4608, 4608, 4608, 4600, 4592},
                     {4608, 4608, 4608, 4608, 4480, 4480}});
    {
        XmSong song = FallingSong({{0, 0, {note::C4, 1}}});
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {5, 0}};
        // FT2's step is 64 x 256 / 5 = 3276 with the fraction dropped. From 16384 that leaves
        // 13108, 9832, 6556 and 3280, and dividing by 256 gives 51, 38, 25 and 12. The system
        // rounds the amount taken off instead, so it stays one higher: 52, 39, 26, 13.
        cases.push_back({"ENVELOPE_ROUNDING", "64 to 0 over five ticks on FT2's steps of 256ths", song, EnvelopeVolume,
                         {64, 52, 39, 26, 13, 0}, {64, 51, 38, 25, 12, 0}});
        song.Instruments[0].VolumeEnvelope.Points = {{0, 0}, {3, 64}};
        cases.push_back({"ENVELOPE_ROUNDING", "a rising segment rounds alike under both", song, EnvelopeVolume,
                         {0, 21, 42, 64}, {0, 21, 42, 64}});
    }
    {
        // Volume 16 on an envelope held at 6, under G38: 16 x 6/64 x 56/64 is 1.31.
        XmSong song = FallingSong({{0, 0, {note::C4, 1, vol::Volume(16), fx::GlobalVolume, 0x38}}});
        song.Instruments[0].VolumeEnvelope.Points = {{0, 6}, {8, 6}};
        // Rounding down at each factor loses the sound: 16 x 6/64 is 1.5, kept as 1, and 1 x 56/64
        // is below 1, so 0. Rounded once at the end, 1.31 still gives 1.
        cases.push_back({"VOLUME_PRODUCT", "the final volume rounded once, not at every factor", song, Heard, {0, 0},
                         {1, 1}});
    }
    // SoundsThenRunsOut ends the sample after each tick, so every 1 is a new start. FT2 counts the
    // note's own tick, which makes tick 1 the second and tick 3 the fourth. The system does not
    // bring back a voice that has ended.
    cases.push_back({"RETRIG_AFTER_END", "R02 starts a sample that ran out again",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x02}}}, 4), SoundsThenRunsOut,
                     {1, 0, 0, 0}, {1, 1, 0, 1}});
    {
        // C-4 with instrument and R03 at speed 4, then row 1 as below: FT2 counts the note's tick.
        const RowCell first = {0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x03}};
        auto row1 = [&](XmCell cell) { return SongWith({first, {1, 0, cell}}, 4); };
        // With tick 0 counted, every third tick falls on values 2 and 5. The system begins
        // counting after the note and restarts on 3 and 6.
        cases.push_back({"RETRIG_COUNT", "a note with an instrument number counts its own tick",
                         row1({note::None, 0, vol::Empty, fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 1, 0, 0}});
        // Value 4 is the note itself. FT2's next restart still comes on value 5, three ticks after
        // the one on value 2, so the note did not touch the count.
        cases.push_back({"RETRIG_COUNT", "a note without instrument number leaves the count running",
                         row1({note::C4, 0, vol::Empty, fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 1, 0, 0, 1}, {1, 0, 1, 0, 1, 1, 0, 0}});
        cases.push_back({"RETRIG_COUNT", "a volume-column panning lets the first tick count",
                         row1({note::None, 0, vol::Byte(vol::SetPanning, 4), fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 1, 0, 0}});
        // Under FT2's rules row 1's first tick is left out of the count, so the restart due on
        // value 5 moves to value 6. The panning byte in the case before leaves it on 5.
        cases.push_back({"RETRIG_COUNT", "a set volume keeps the first tick from counting",
                         row1({note::None, 0, vol::Volume(32), fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 0, 1, 0}});
        cases.push_back({"RETRIG_COUNT", "an instrument number with a key off sets nothing back",
                         row1({note::KeyOff, 1, vol::Empty, fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 1, 0, 0, 1, 0, 0}});
        // The count starts again with row 1's first tick as 1, so the third tick is value 6. With
        // a key off in the same cell, as above, the number has no such effect.
        cases.push_back({"RETRIG_COUNT", "an instrument number alone sets the count back",
                         row1({note::None, 1, vol::Empty, fx::MultiRetrig, 0x00}), Starts,
                         {1, 0, 0, 1, 0, 0, 1, 0}, {1, 0, 1, 0, 0, 0, 1, 0}});
    }
    {
        // A sample with relative note `relative`: C-4 with instrument 1 on row 0, `cell` on row 1.
        auto transposed = [](int8_t relative, XmCell cell, bool amiga = false) {
            XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, cell}}, 2);
            song.Instruments[0].Samples[0].RelativeNote = relative;
            if (amiga) song.Flags = 0;
            return song;
        };
        // The system does not play B-7 and stays on 4608. FT2 starts it: 47 semitones above C-4 is
        // 4608 - 47 x 64 = 1600.
        cases.push_back({"NOTE_RANGE", "B-7 starts", transposed(0, {note::B7}), VoicePeriod,
                         {4608, 4608, 4608, 4608}, {4608, 4608, 1600, 1600}});
        // C-4 with +30 lies at 4608 - 30 x 64 = 2688. E-7 is 40 semitones higher, at 128, and both
        // settings still play it. One semitone more, F-7 at 64, is where the next case parts them.
        cases.push_back({"NOTE_RANGE", "E-7 with relative note +30 is the highest that plays",
                         transposed(30, {note::E7}), VoicePeriod, {2688, 2688, 128, 128}, {2688, 2688, 128, 128}});
        cases.push_back({"NOTE_RANGE", "F-7 with relative note +30 is ignored",
                         transposed(30, {note::F7}), VoicePeriod, {2688, 2688, 64, 64}, {2688, 2688, 2688, 2688}});
        {
            // Row 0 slides C-4 up by 64 (110) before `cell` on row 1. Read as period x 10 + 1 on
            // a tick where the sample starts.
            auto slid = [&](XmCell cell, bool amiga = false) {
                XmSong song = transposed(-2, cell, amiga);
                song.Patterns[0].At(0, 0) = {note::C4, 1, vol::Empty, fx::PortaUp, 0x10};
                return song;
            };
            // The start flag goes into the last digit, so one number tells both whether the note
            // started and at which pitch: 46721 is a start at 4672, 46720 is that pitch without a
            // start.
            auto startsAt = [](PlayerTest& t) { return VoicePeriod(t) * 10 + Starts(t); };
            // C-4 with -2 is 4736, slid to 4672. The system starts C#0 at its own 7744. FT2 starts
            // the sample but has no period for the note, so it keeps 4672.
            cases.push_back({"NOTE_RANGE", "C#0 with relative note -2 starts at the channel's period",
                             slid({note::Cs0}), startsAt, {47361, 46720, 77441, 77440}, {47361, 46720, 46721, 46720}});
            // One semitone lower than the case above and the last digit changes: FT2 starts
            // nothing at all and the old note sounds on.
            cases.push_back({"NOTE_RANGE", "C-0 with relative note -2 is ignored", slid({note::C0}), startsAt,
                             {47361, 46720, 78081, 78080}, {47361, 46720, 46720, 46720}});
            cases.push_back({"NOTE_RANGE", "a delayed C#0 with relative note -2 starts at the channel's period",
                             slid({note::Cs0, 0, vol::Empty, fx::NoteDelay, 0x01}), startsAt,
                             {47361, 46720, 46720, 77441}, {47361, 46720, 46720, 46721}});
            cases.push_back({"NOTE_RANGE", "an Amiga C#0 with relative note -2 starts at the channel's period",
                             slid({note::Cs0}, true), startsAt, {47361, 46720, 77441, 77440},
                             {19201, 18560, 18561, 18560}});
        }
        // The system slides 64 a tick towards 7744 and shows 4800. Under FT2's rules the note sets
        // no target, so the pitch stays at 4736.
        cases.push_back({"NOTE_RANGE", "C#0 with relative note -2 is no tone portamento's target",
                         transposed(-2, {note::Cs0, 0, vol::Empty, fx::TonePorta, 0x10}), VoicePeriod,
                         {4736, 4736, 4736, 4800}, {4736, 4736, 4736, 4736}});
        {
            // Instrument 2's sample: volume 16, relative note +30. Read as period x 100 + volume.
            XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::F7, 2}}}, 2);
            song.Instruments.push_back(PlainInstrument(16));
            song.Instruments[1].Samples[0].RelativeNote = 30;
            // Period and volume share one number; the volume, at most 64, fills the last two
            // digits. 460848 is 4608 at volume 48, and the system's 6416 is period 64 at
            // instrument 2's volume 16.
            cases.push_back({"NOTE_RANGE", "an ignored note's instrument number keeps the sounding sample's volume",
                             song, [](PlayerTest& t) { return VoicePeriod(t) * 100 + VoiceVolume(t); },
                             {460848, 460848, 6416, 6416}, {460848, 460848, 460848, 460848}});
        }
        {
            // Both instruments hold a volume envelope; instrument 2 fades out by 0x400 a tick.
            XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::F7, 2}}, {2, 0, {note::KeyOff}}}, 2);
            song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {4, 64}};
            song.Instruments[0].VolumeEnvelope.Flags = 1;
            // Copies instrument 1 with its envelope already set, so this must come after the two
            // lines above and before the changes to instrument 2.
            song.Instruments.push_back(song.Instruments[0]);
            song.Instruments[1].Fadeout = 0x400;
            song.Instruments[1].Samples[0].RelativeNote = 30;
            // The number beside the ignored note still counts for the fade-out: after the key off
            // on row 2 each tick takes 0x400 = 1024 away, 32768 to 31744 to 30720, as instrument 2
            // asks.
            cases.push_back({"NOTE_RANGE", "an ignored note's instrument number gives its fade-out", song,
                             [](PlayerTest& t) { return int(t.Voice(0).FadeoutVolume); },
                             {32768, 32768, 32768, 32768, 31744, 30720}, {32768, 32768, 32768, 32768, 31744, 30720}});
        }
        // The delayed F-7 is out of range, so on tick 1 FT2 plays C-4 again at 2688 instead of
        // going to 64.
        cases.push_back({"NOTE_RANGE", "a delayed note out of range plays the last note again",
                         transposed(30, {note::F7, 0, vol::Empty, fx::NoteDelay, 0x01}), VoicePeriod,
                         {2688, 2688, 2688, 64}, {2688, 2688, 2688, 2688}});
        cases.push_back({"NOTE_RANGE", "an Amiga note out of range leaves the sounding note on",
                         transposed(30, {note::F7}, true), Heard, {48, 48, 48, 48}, {48, 48, 48, 48}});
    }
    {
        auto offset = [](PlayerTest& t) { return static_cast<int>(t.Voice(0).StartOffset); };
        // A sample offset counts in steps of 256, so 902 is 512. Beside a tone portamento FT2
        // leaves the offset at 0.
        cases.push_back({"PORTA_IGNORES_OFFSET", "9xx beside the volume column's tone portamento is ignored",
                         SongWith({{0, 0, {note::C4, 1}},
                                   {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 8), fx::SampleOffset, 0x02}}},
                                  2),
                         offset, {0, 0, 512, 512}, {0, 0, 0, 0}});
        // Row 2's 900 reveals the memory. FT2 still finds the 3 from row 0 and gives 768; the
        // system has stored row 1's 5 and gives 1280.
        cases.push_back({"PORTA_IGNORES_OFFSET", "9xx beside the volume column's tone portamento is not remembered",
                         SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SampleOffset, 0x03}},
                                   {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 8), fx::SampleOffset, 0x05}},
                                   {2, 0, {note::C4, 0, vol::Empty, fx::SampleOffset, 0x00}}},
                                  1),
                         offset, {768, 1280, 1280}, {768, 768, 768}});
        // The limit of the rule: without a tone portamento, 905 is stored even though no note uses
        // it on that row. Both settings then start row 2's note at 5 x 256 = 1280.
        cases.push_back({"PORTA_IGNORES_OFFSET", "9xx without a note is remembered under both",
                         SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SampleOffset, 0x03}},
                                   {1, 0, EffectCell(fx::SampleOffset, 0x05)},
                                   {2, 0, {note::C4, 0, vol::Empty, fx::SampleOffset, 0x00}}},
                                  1),
                         offset, {768, 768, 1280}, {768, 768, 1280}});
    }
    // 1FF takes 1020 off a tick. From 528 the next step would pass below zero: the system stops at
    // 0 and FT2 at 1. E2F then adds 4 x 15 = 60, which carries the difference into the last value.
    cases.push_back({"PERIOD_LIMITS", "1FF stops at period 1, E2F goes on from there",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0xFF}},
                               {1, 0, EffectCell(fx::FinePortaDown, 0x0F)}},
                              6),
                     VoicePeriod, {4608, 3588, 2568, 1548, 528, 0, 60}, {4608, 3588, 2568, 1548, 528, 1, 61}});
    // Under FT2's rules C-0 starts at 27392 and gains 1020 a tick; 31472 + 1020 would be 32492, so
    // the last value is held at 31999. The system plays the same song in linear units, far from
    // that limit.
    cases.push_back({"PERIOD_LIMITS", "2FF in Amiga periods stops at 31999",
                     AmigaSong({{0, 0, {note::C0, 1, vol::Empty, fx::PortaDown, 0xFF}}}, 6), VoicePeriod,
                     {7680, 8700, 9720, 10740, 11760, 12780}, {27392, 28412, 29432, 30452, 31472, 31999}});
    return cases;
}

TEST_P(Ft2Rules, UnderBothSettings) {
    // Plays one case twice from the start, once under each setting, and compares the whole list at
    // the end, so that a failure prints all the ticks side by side.
    const RuleCase& c = GetParam();
    SCOPED_TRACE(c.What);
    for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
        SCOPED_TRACE(rules == ZSS_Rules::Ft2 ? "FT2's rules" : "the system's rules");
        const std::vector<int>& expected = rules == ZSS_Rules::Ft2 ? c.Ft2 : c.System;
        // Must come before Play(): the rules are taken when a module is prepared, and a choice
        // made afterwards would not reach this run.
        ZSS_SetPlayerRules(rules);
        Play(c.Song);
        std::vector<int> seen;
        for (size_t i = 0; i < expected.size(); ++i) {
            Step();
            seen.push_back(c.Read(*this));
        }
        EXPECT_EQ(seen, expected);
        // Ends this run so that the second setting prepares the song anew and no channel state or
        // memory carries over.
        EndPlay();
    }
}

// Cases() runs while googletest registers its tests, with no fixture or player at hand, so it may
// build songs but not play them.
INSTANTIATE_TEST_SUITE_P(Named, Ft2Rules, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RuleCase>& test) {
                             // Several cases share a rule, and googletest needs unique names; the
                             // index makes them so.
                             return std::string(test.param.Rule) + "_" + std::to_string(test.index);
                         });

// Checks when a choice of rules takes effect: choosing FT2 counts from the next Play(), and
// choosing the system's rules during that play changes nothing until the module is prepared again.
TEST_F(PlayerTest, RulesAreTakenWhenAModuleIsPrepared) {
    ZSS_SetPlayerRules(ZSS_Rules::Ft2);
    EXPECT_EQ(ZSS_GetPlayerRules(), ZSS_Rules::Ft2);
    Play(PlainSong());
    EXPECT_TRUE(ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS));
    // A later choice waits for the next preparation.
    ZSS_SetPlayerRules(ZSS_Rules::System);
    EXPECT_TRUE(ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS));
    ASSERT_TRUE(ZSS_StopModulePlay());
    ASSERT_TRUE(ZSS_DoneModulePlay());
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    // No rule is active after the second preparation, so the earlier FT2 choice has been dropped
    // as a whole and not only for the one rule tested above.
    EXPECT_EQ(ZSS_PlayRules().Active, 0u);
}

// Two orders of four rows: E60 on order 0's row 2, E62 on order 1's row 1, so that the loop goes
// back within order 1 and FT2 starts order 0 again from row 2.
static XmSong LoopAcrossOrdersSong() {
    // Four rows a pattern, two channels, speed 1, so that a tick is a row and the follower's row
    // counts can be checked by hand.
    XmSong song = SongWith({{0, 0, {note::C4, 1}}, {2, 0, EffectCell(fx::PatternLoop, 0x00)}}, 1, 2, 4);
    song.Patterns.push_back(XmEmptyPattern(4, 2));
    song.Patterns[1].At(1, 0) = EffectCell(fx::PatternLoop, 0x02);
    song.Orders = {0, 1};
    return song;
}

// ZSS_FT2_LOOP_STATE_END: the row time at which the song follower sees the song repeat, at speed 1
// (one tick a row), under both settings; 0 where it plays on past the limit.
TEST_F(PlayerTest, Ft2LoopStateEndUnderBothSettings) {
    struct Case {
        const char* What;
        XmSong Song;
        int System, Ft2;  // rows played before the one that repeats
    };
    const Case cases[] = {
        {"no loop: the song's end", SongWith({{0, 0, {note::C4, 1}}}, 1, 2, 4), 4, 4},
        // E60, E61, E61 on one channel: the second E61 sends the first back into a loop for ever;
        // row 0 comes round with count 1 after 0, 1, 0, 1, 2.
        {"a loop that never ends",
         SongWith({{0, 0, EffectCell(fx::PatternLoop, 0x00)},
                   {1, 0, EffectCell(fx::PatternLoop, 0x01)},
                   {2, 0, EffectCell(fx::PatternLoop, 0x01)}},
                  1, 2, 4),
         0, 5},
        // Orders 0 and 1 from row 2 come round with counts 2, then 1, then none (order 0's row 2
        // again, the end: 4 + 4 + 6 + 6 rows); with the looped rows forgotten, order 0's row 2
        // ends it at its first return.
        {"a loop across orders", LoopAcrossOrdersSong(), 8, 20},
    };
    // Far above the largest expected count, 20. It ends the run for a song in which the follower
    // sees no repeat, which the table writes as 0.
    const int limit = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
            SCOPED_TRACE(rules == ZSS_Rules::Ft2 ? "FT2's rules" : "the system's rules");
            ZSS_SetPlayerRules(rules);
            Play(c.Song);
            // Started after Play() and before the first Step(), so the follower sees the song from
            // its first row.
            ZSS_FollowerStart();
            int rows = 0;
            for (int tick = 0; tick < limit && !ZSS_Follower().Repeated; ++tick) {
                Step();
                // The tick on which the repeat is noticed is not counted, because its row is the
                // one that came round again. A song of four rows therefore gives 4, not 5.
                if (!ZSS_Follower().Repeated) ++rows;
            }
            // Without a repeat `rows` holds the limit, so it is replaced by 0 to match the table.
            EXPECT_EQ(ZSS_Follower().Repeated ? rows : 0, rules == ZSS_Rules::Ft2 ? c.Ft2 : c.System);
            ZSS_FollowerStop();
            EndPlay();
        }
    }
    // Puts RecordTickVoices in place as the player's tick observer once the follower's runs are
    // over, since the player outlives this test.
    ZSS_Player().TickObserver = RecordTickVoices;
}
