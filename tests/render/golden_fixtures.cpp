/*
 * Builds in memory the XM songs that the golden render tests use as fixtures. Small builders make
 * samples, instruments and whole songs from lists of row cells, and two tables hold one short song
 * per effect and one per FT2 rule. GoldenFixtures() at the end is the one entry point: it turns
 * the effect table into songs with linear and with Amiga periods, and adds the flow,
 * volume-column, sample and instrument songs and then the rule songs. Cells name instruments by
 * number from 1 while the vectors count from 0, so the order in which instruments are pushed
 * decides which sound a cell plays.
 */
#include "tests/render/golden_fixtures.h"

#include "core/pattern_commands.h"
#include "tests/support/song_cells.h"

namespace {
using Cells = std::vector<RowCell>;

// A one-shot sample of 3000 points, long enough for sample offsets of a few hundred points each,
// short enough to run out within a row or two at high notes.
XmSample LongSample(bool loop, bool sixteen = false) {
    XmSample s;
    s.Sixteen = sixteen;
    // The peaks stay inside the range of 8 and 16 bits, and 20000 * 3000 still fits the 32-bit
    // product on the next line.
    const int32_t top = sixteen ? 20000 : 80;
    // A square wave with a period of 12 points that starts low and fades in a straight line, so a
    // sample offset is heard as a quieter start. Point 0 is -80, point 6 is 80 * 2994 / 3000 = 79,
    // and the division cuts the last 37 points of the 8-bit sample to 0.
    for (int i = 0; i < 3000; ++i) s.Values.push_back(((i / 6) % 2 ? top : -top) * (3000 - i) / 3000);
    if (loop) {
        s.Loop = XmLoop::Forward;
        // Loop fields count bytes, not points, hence the doubling for 16 bits. In both widths the
        // loop runs from point 1000 up to point 2200, which leaves 800 points after its end.
        s.LoopStart = 1000u * (sixteen ? 2u : 1u);
        s.LoopLength = 1200u * (sixteen ? 2u : 1u);
    }
    return s;
}

// Wraps one sample and leaves the rest of the instrument at its defaults: this code sets no
// envelope, fade-out or vibrato. The sample is taken by value, so a caller may go on using its own
// copy.
XmInstrument InstrumentOf(XmSample sample, const char* name) {
    XmInstrument ins;
    ins.Name = name;
    ins.Samples = {std::move(sample)};
    return ins;
}

// Volume envelope with a sustain point and a loop, a panning envelope, a fade-out and an
// auto-vibrato: everything an instrument adds to a note.
XmInstrument RichInstrument(uint8_t vibratoType = 0) {
    XmInstrument ins = PlainInstrument(64, 128);
    ins.Name = "rich";
    // Points are pairs of tick and value. The values rise and fall unevenly, so a wrong position
    // in the envelope changes the volume that is heard.
    ins.VolumeEnvelope.Points = {{0, 0}, {3, 64}, {8, 40}, {14, 56}, {20, 24}, {40, 0}};
    // Envelope points are given by index: sustain holds at point 2 (tick 8, value 40) and the loop
    // runs from there to point 3 (tick 14, value 56).
    ins.VolumeEnvelope.SustainPoint = 2;
    ins.VolumeEnvelope.LoopStartPoint = 2;
    ins.VolumeEnvelope.LoopEndPoint = 3;
    // Bit 1 switches the envelope on, 2 its sustain and 4 its loop. The panning envelope below
    // leaves out 2, so it goes round from tick 0 to tick 18 whether the key is held or not.
    ins.VolumeEnvelope.Flags = 1 | 2 | 4;
    ins.PanningEnvelope.Points = {{0, 32}, {6, 0}, {12, 64}, {18, 32}};
    ins.PanningEnvelope.LoopStartPoint = 0;
    ins.PanningEnvelope.LoopEndPoint = 3;
    ins.PanningEnvelope.Flags = 1 | 4;
    ins.Fadeout = 2000;
    ins.VibratoType = vibratoType;
    ins.VibratoSweep = 6;
    ins.VibratoDepth = 10;
    ins.VibratoRate = 24;
    return ins;
}

// One pattern of `rows` rows at `speed`, the plain instrument as 1, the long one-shot as 2, the
// long looping 16-bit sample as 3 and the rich instrument as 4.
XmSong Song(Cells cells, uint16_t speed = 6, uint16_t rows = 16, uint16_t channels = 2) {
    // SongWith takes the channels before the rows, the other way round from this function. Both
    // are uint16_t, so swapped arguments would still compile and give a pattern of the wrong
    // shape.
    XmSong song = SongWith(std::move(cells), speed, channels, rows);
    // The pushes follow the plain instrument that SongWith supplies as number 1, which makes these
    // 2, 3 and 4. Songs that need more push them after this call, from 5 on.
    song.Instruments.push_back(InstrumentOf(LongSample(false), "one-shot"));
    song.Instruments.push_back(InstrumentOf(LongSample(true, true), "loop16"));
    song.Instruments.push_back(RichInstrument());
    return song;
}

// An effect on every row of channel 0 after a note, the parameters in turn.
Cells EffectRows(uint8_t note, uint8_t instrument, fx::Effect effect, std::vector<uint8_t> parameters) {
    // Row 0 holds the note and the first parameter together, and parameter i goes on row i. Three
    // parameters thus fill rows 0 to 2. An empty list still gives the note, with parameter 0, and
    // the loop then adds nothing.
    Cells cells = {{0, 0, {note, instrument, vol::Empty, effect, parameters.empty() ? uint8_t{0} : parameters[0]}}};
    for (unsigned i = 1; i < parameters.size(); ++i) cells.push_back({i, 0, EffectCell(effect, parameters[i])});
    return cells;
}

// Clears the header's flags, whose lowest bit selects linear periods, so that the song plays with
// Amiga periods. It works on its own copy: the caller can keep the linear song beside the result.
XmSong Amiga(XmSong song) {
    song.Flags = 0;
    return song;
}

// A song of several orders for the flow effects: pattern 0 then pattern 1 and back.
XmSong FlowSong() {
    // The loop start (E60) stands on channel 1 and the loop itself (E62) on channel 0, so it
    // matters whether loop state is kept per channel. The set-speed effect appears in both its
    // meanings: below 0x20 it sets the ticks per row, as 3 does, and from 0x20 on the tempo, as
    // 0x60 = 96 does.
    XmSong song = Song({{0, 0, {note::C4, 1}},
                        {2, 1, {note::E4, 1, vol::Empty, fx::PatternLoop, 0}},
                        {3, 0, EffectCell(fx::PatternLoop, 2)},
                        {5, 1, EffectCell(fx::PatternDelay, 2)},
                        {6, 0, EffectCell(fx::SetSpeed, 3)},
                        {7, 1, EffectCell(fx::SetSpeed, 0x60)},
                        {9, 0, EffectCell(fx::PatternBreak, 0x01)}},
                       6, 12);
    // The break on row 9 of pattern 0 enters this pattern at row 1. It ends with a jump to order
    // 2, the short third pattern, which sets the tempo to 255 and jumps back to order 0, closing
    // the circle.
    XmPattern second = XmEmptyPattern(8, 2);
    second.At(0, 0) = {note::G4, 1, vol::Empty, fx::SetSpeed, 2};
    second.At(2, 1) = {note::C5, 1, vol::Empty, fx::GlobalVolume, 0x20};
    second.At(3, 0) = EffectCell(fx::GlobalVolumeSlide, 0x04);
    second.At(5, 0) = EffectCell(fx::GlobalVolumeSlide, 0x30);
    second.At(7, 0) = EffectCell(fx::PositionJump, 2);
    song.Patterns.push_back(second);
    XmPattern third = XmEmptyPattern(4, 2);
    third.At(0, 0) = {note::A4, 1, vol::Empty, fx::SetSpeed, 0xFF};
    third.At(3, 1) = EffectCell(fx::PositionJump, 0);
    song.Patterns.push_back(third);
    // Position jumps count orders, not patterns: the 2 and the 0 in the cells above are places in
    // this list, so reordering it changes where they lead.
    song.Orders = {0, 1, 2, 1};
    return song;
}

// Every volume-column command on channel 0, one after the other.
XmSong VolumeColumnSong() {
    // Starting at 40 leaves room for the slides in both directions before they meet 0 or 64.
    Cells cells = {{0, 0, {note::C4, 1, vol::Volume(40)}}};
    const uint8_t bytes[] = {vol::Byte(vol::SlideDown, 3),      vol::Byte(vol::SlideUp, 5),
                             vol::Byte(vol::FineSlideDown, 4),  vol::Byte(vol::FineSlideUp, 2),
                             vol::Byte(vol::VibratoSpeed, 6),   vol::Byte(vol::Vibrato, 8),
                             vol::Byte(vol::Vibrato, 0),        vol::Byte(vol::SetPanning, 3),
                             vol::Byte(vol::PanningSlideLeft, 2), vol::Byte(vol::PanningSlideRight, 5),
                             vol::Volume(64),                   vol::Byte(vol::SetPanning, 12)};
    // The twelve bytes take rows 1 to 12 and the two tone portamentos rows 13 and 14, out of 16
    // rows. One more command still fits; a second one would need a longer pattern.
    unsigned row = 1;
    for (uint8_t b : bytes) cells.push_back({row++, 0, VolumeCell(b)});
    cells.push_back({row++, 0, {note::G4, 0, vol::Byte(vol::TonePorta, 4)}});
    cells.push_back({row++, 0, VolumeCell(vol::Byte(vol::TonePorta, 0))});
    return Song(cells, 6, 16);
}

// A note that runs to its end on each kind of sample: 8-bit and 16-bit, looped forward, ping-pong
// and one-shot, with finetune and relative note, and a key map of two samples.
XmSong SamplesSong() {
    // Instruments 5, 6 and 7 are the three pushed below, in that order. The cells name them before
    // they exist, which works because the numbers are only looked up when the song is played.
    XmSong song = Song({{0, 0, {note::C4, 5}},
                        {0, 1, {note::A5, 6}},
                        {4, 0, {note::E4, 7}},
                        {4, 1, {note::C6, 2}},
                        {8, 0, {note::C2, 7}},
                        {8, 1, {note::C7, 3}},
                        {12, 0, {note::Fs3, 6}}},
                       6, 16);
    XmSample pingpong = LongSample(false, true);
    // Keeps the first 400 points. The loop is in bytes again: start 200 and length 400 are points
    // 100 to 299, so 100 points lie before the loop and 100 after it.
    pingpong.Values.resize(400);
    pingpong.Loop = XmLoop::PingPong;
    pingpong.LoopStart = 200;
    pingpong.LoopLength = 400;
    pingpong.Finetune = -37;
    pingpong.RelativeNote = 5;
    song.Instruments.push_back(InstrumentOf(pingpong, "pingpong16"));
    XmSample pingpong8 = LongSample(false);
    // In 8 bits bytes and points are the same, so the loop covers points 50 to 150. Its length of
    // 101 is odd, and the sample also brings a volume and a panning of its own.
    pingpong8.Values.resize(300);
    pingpong8.Loop = XmLoop::PingPong;
    pingpong8.LoopStart = 50;
    pingpong8.LoopLength = 101;
    pingpong8.Finetune = 70;
    pingpong8.Volume = 40;
    pingpong8.Panning = 20;
    song.Instruments.push_back(InstrumentOf(pingpong8, "pingpong8"));
    XmInstrument keys = InstrumentOf(LongSample(true), "keymap");
    XmSample high = LongSample(false, true);
    high.RelativeNote = -12;
    high.Panning = 230;
    keys.Samples.push_back(high);
    // Keys count from 0 and notes from 1, so key 48 is C-4. Of the notes that use this instrument,
    // E-4 (key 52) therefore plays the 16-bit one-shot `high`, and C-2 (key 24) stays with the
    // looping first sample.
    for (unsigned k = 48; k < 96; ++k) keys.KeyMap[k] = 1;
    song.Instruments.push_back(keys);
    return song;
}

// The rich instrument's envelopes, fade-out and each auto-vibrato wave, key offs and envelope
// positions.
XmSong InstrumentSong() {
    // At speed 3 the key off on row 4 comes 12 ticks after the note, past the sustain point at
    // tick 8, so it releases an envelope that is already being held. The rows after 14 hold no
    // cells and leave time for the fade-out and the loops to be heard.
    XmSong song = Song({{0, 0, {note::C4, 4}},
                        {0, 1, {note::G4, 5}},
                        {4, 1, {note::KeyOff}},
                        {6, 0, EffectCell(fx::EnvelopePosition, 10)},
                        {8, 0, {note::KeyOff}},
                        {9, 1, {note::A4, 6}},
                        {11, 1, EffectCell(fx::KeyOff, 2)},
                        {12, 0, {note::D4, 7}},
                        {14, 0, {note::None, 4}}},
                       3, 24);
    // These become instruments 5, 6 and 7. With number 4, which has vibrato type 0, the song has
    // one instrument for each of the types 0 to 3.
    song.Instruments.push_back(RichInstrument(1));
    song.Instruments.push_back(RichInstrument(2));
    song.Instruments.push_back(RichInstrument(3));
    return song;
}

// Two notes on one channel and a third on another, each with its effect on the later rows.
struct EffectCase {
    // Becomes the fixture's name. GoldenFixtures compares it with "arpeggio" and "vibrato", so
    // renaming either of these also changes the flag its fixture gets.
    const char* Name;
    // Must stay on rows 0 to 11, the length that GoldenFixtures gives the pattern, and leave row 0
    // of channel 1 free, because a second note is written there.
    Cells Rows;
    uint16_t Speed;
};

// Many cases give a parameter first and 0 on a later row, which shows whether the effect remembers
// the earlier value. The tremor and key-off cases at the end run at speeds 3 and 4, the others at
// 6.
std::vector<EffectCase> EffectCases() {
    // Some values are picked for their edge. Sample offset 0x02 starts at point 2 * 256 = 512. A
    // volume of 0x50 = 80 lies above the top of 64. A note delay of 9 at speed 6 points past the
    // row's last tick, 5. The vibrato control 4 | 3 sets bit 4, which tells the wave not to start
    // again with a new note. The envelope cases use instrument 4, since the plain and one-shot
    // instruments would show nothing.
    return {
        {"arpeggio", EffectRows(note::C4, 1, fx::Arpeggio, {0x37, 0x37, 0x47, 0xC0, 0x00, 0x0C}), 6},
        {"porta-up", EffectRows(note::C4, 1, fx::PortaUp, {0x04, 0x00, 0x20, 0x00}), 6},
        {"porta-down", EffectRows(note::C4, 1, fx::PortaDown, {0x08, 0x00, 0x30}), 6},
        {"tone-porta",
         {{0, 0, {note::C4, 1}},
          {1, 0, {note::G4, 0, vol::Empty, fx::TonePorta, 0x10}},
          {2, 0, EffectCell(fx::TonePorta, 0)},
          {3, 0, {note::D4, 1, vol::Empty, fx::TonePorta, 0x30}},
          {4, 0, EffectCell(fx::TonePorta, 0)}},
         6},
        {"glissando",
         {{0, 0, {note::C4, 1, vol::Empty, fx::Glissando, 1}},
          {1, 0, {note::A4, 0, vol::Empty, fx::TonePorta, 0x0C}},
          {2, 0, EffectCell(fx::TonePorta, 0)},
          {3, 0, EffectCell(fx::TonePorta, 0)},
          {4, 0, {note::D4, 0, vol::Empty, fx::Glissando, 0}},
          {5, 0, EffectCell(fx::TonePorta, 0x08)}},
         6},
        {"vibrato",
         {{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x48}},
          {1, 0, EffectCell(fx::Vibrato, 0x00)},
          {2, 0, EffectCell(fx::Vibrato, 0x8F)},
          {3, 0, EffectCell(fx::VibratoControl, 1)},
          {4, 0, EffectCell(fx::Vibrato, 0x00)},
          {5, 0, EffectCell(fx::VibratoControl, 2)},
          {6, 0, EffectCell(fx::Vibrato, 0x63)},
          {7, 0, {note::E4, 1, vol::Empty, fx::VibratoControl, 4 | 3}},
          {8, 0, EffectCell(fx::Vibrato, 0x00)},
          {9, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x00}}},
         6},
        {"tone-porta-volume-slide",
         {{0, 0, {note::C4, 1}},
          {1, 0, {note::A4, 0, vol::Empty, fx::TonePorta, 0x08}},
          {2, 0, EffectCell(fx::TonePortaVolumeSlide, 0x03)},
          {3, 0, EffectCell(fx::TonePortaVolumeSlide, 0x20)}},
         6},
        {"vibrato-volume-slide",
         {{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x46}},
          {1, 0, EffectCell(fx::VibratoVolumeSlide, 0x04)},
          {2, 0, EffectCell(fx::VibratoVolumeSlide, 0x30)}},
         6},
        {"tremolo",
         {{0, 0, {note::C4, 1, vol::Volume(32), fx::Tremolo, 0x48}},
          {1, 0, EffectCell(fx::Tremolo, 0x00)},
          {2, 0, EffectCell(fx::TremoloControl, 1)},
          {3, 0, EffectCell(fx::Tremolo, 0x6F)},
          {4, 0, EffectCell(fx::TremoloControl, 2)},
          {5, 0, EffectCell(fx::Tremolo, 0x00)},
          {6, 0, {note::C4, 1, vol::Empty, fx::Tremolo, 0x00}}},
         6},
        {"panning",
         {{0, 0, {note::C4, 1, vol::Empty, fx::SetPanning, 0x10}},
          {1, 0, EffectCell(fx::PanningSlide, 0x40)},
          {2, 0, EffectCell(fx::PanningSlide, 0x00)},
          {3, 0, EffectCell(fx::PanningSlide, 0x03)},
          {4, 0, EffectCell(fx::SetPanning, 0xF0)}},
         6},
        {"sample-offset",
         {{0, 0, {note::C4, 2, vol::Empty, fx::SampleOffset, 0x02}},
          {2, 0, {note::C4, 2, vol::Empty, fx::SampleOffset, 0x00}},
          {4, 0, {note::C4, 3, vol::Empty, fx::SampleOffset, 0x0A}},
          {6, 0, {note::C4, 3, vol::Empty, fx::SampleOffset, 0x04}}},
         6},
        {"volume",
         {{0, 0, {note::C4, 1, vol::Empty, fx::SetVolume, 0x30}},
          {1, 0, EffectCell(fx::VolumeSlide, 0x04)},
          {2, 0, EffectCell(fx::VolumeSlide, 0x00)},
          {3, 0, EffectCell(fx::VolumeSlide, 0x20)},
          {4, 0, EffectCell(fx::FineVolumeDown, 5)},
          {5, 0, EffectCell(fx::FineVolumeUp, 3)},
          {6, 0, EffectCell(fx::SetVolume, 0x50)},
          {7, 0, EffectCell(fx::VolumeSlide, 0x0F)}},
         6},
        {"fine-pitch",
         {{0, 0, {note::C4, 1, vol::Empty, fx::FinePortaUp, 4}},
          {1, 0, EffectCell(fx::FinePortaDown, 9)},
          {2, 0, EffectCell(fx::ExtraFinePorta, 0x13)},
          {3, 0, EffectCell(fx::ExtraFinePorta, 0x27)},
          {4, 0, {note::C4, 1, vol::Empty, fx::SetFinetune, 0x3}},
          {5, 0, {note::C4, 1, vol::Empty, fx::SetFinetune, 0xC}}},
         6},
        {"retrigger",
         {{0, 0, {note::C4, 2, vol::Empty, fx::Retrigger, 2}},
          {1, 0, EffectCell(fx::Retrigger, 4)},
          {2, 0, {note::C4, 1, vol::Volume(40), fx::MultiRetrig, 0x23}},
          {3, 0, EffectCell(fx::MultiRetrig, 0x00)},
          {4, 0, EffectCell(fx::MultiRetrig, 0xA2)},
          {5, 0, EffectCell(fx::MultiRetrig, 0x62)}},
         6},
        {"cut-delay",
         {{0, 0, {note::C4, 1, vol::Empty, fx::NoteCut, 3}},
          {1, 0, {note::D4, 1, vol::Empty, fx::NoteDelay, 2}},
          {2, 0, EffectCell(fx::NoteCut, 1)},
          {3, 0, {note::E4, 1, vol::Volume(20), fx::NoteDelay, 4}},
          {4, 0, {note::F4, 1, vol::Empty, fx::NoteDelay, 9}}},
         6},
        {"tremor",
         {{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x21}},
          {2, 0, EffectCell(fx::Tremor, 0x00)},
          {3, 0, EffectCell(fx::Tremor, 0x13)}},
         6},
        {"key-off-envelope-position",
         {{0, 0, {note::C4, 4}},
          {2, 0, EffectCell(fx::EnvelopePosition, 5)},
          {3, 0, EffectCell(fx::KeyOff, 3)},
          {5, 0, {note::C4, 4, vol::Empty, fx::EnvelopePosition, 30}},
          {6, 0, {note::KeyOff, 0, vol::Empty, fx::EnvelopePosition, 2}}},
         6},
        // The silence a tremor leaves, against a note alone, a delayed note, a volume byte and an
        // instrument number.
        {"tremor-silence",
         {{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x01}},
          {1, 0, {note::C4}},
          {2, 0, EffectCell(fx::Tremor, 0x00)},
          {3, 0, {note::D4, 0, vol::Empty, fx::NoteDelay, 2}},
          {4, 0, VolumeCell(vol::Volume(40))},
          {5, 0, EffectCell(fx::Tremor, 0x00)},
          {6, 0, {note::None, 1}}},
         3},
        // K00 beside a note, an instrument number, a volume byte and the volume column's F8.
        {"key-off-at-once",
         {{0, 0, {note::C4, 4}},
          {2, 0, {note::D4, 0, vol::Empty, fx::KeyOff, 0}},
          {3, 0, {note::C4, 4}},
          {4, 0, {note::E4, 0, vol::Byte(vol::TonePorta, 8), fx::KeyOff, 0}},
          {6, 0, {note::None, 4, vol::Empty, fx::KeyOff, 0}},
          {7, 0, {note::C4, 1}},
          {8, 0, {note::None, 0, vol::Volume(40), fx::KeyOff, 0}}},
         4},
    };
}

// The songs of the FT2 rules: each plays otherwise under FT2's rules than under the system's.
struct RuleCase {
    // Becomes the fixture's name behind the prefix "rule-". The prefix is needed: "vibrato" is
    // also the name of an effect case.
    const char* Rule;
    XmSong Song;
};

// Gives instrument 1 a volume envelope that drops from 64 to 0 in 4 ticks, 16 a tick, and then
// stays at 0. Whatever restarts the envelope brings the sound back, so the songs built on this
// make a restart, or its absence, audible.
XmSong Falling(Cells cells, uint16_t speed) {
    XmSong song = SongWith(std::move(cells), speed);
    song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {4, 0}};
    song.Instruments[0].VolumeEnvelope.Flags = 1;
    return song;
}

std::vector<RuleCase> RuleCases() {
    std::vector<RuleCase> cases;
    // Row 3 starts at tick 9, long after the first envelope has run out at tick 4. The instrument
    // number alone is therefore heard only if it restarts the envelope, and row 1 asks the same of
    // a note without an instrument.
    cases.push_back({"instrument-resets", Falling({{0, 0, {note::C4, 1}}, {1, 0, {note::C4}}, {3, 0, {note::None, 1}}}, 3)});
    // SongWith supplies instrument 1 only, so number 5 names none.
    cases.push_back({"missing-instrument-cuts", SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::C4, 5}}}, 2)});
    {
        // A loop of 4 points at 3 points a frame.
        XmSong song = SongWith({{0, 0, {note::C7, 1}}}, 6);
        // The loop length must match these four values. Steps of 3 go to 0, 3 and 6, so the third
        // frame falls 2 points past a loop end at 4, and how that excess is carried over decides
        // which points come next.
        song.Instruments[0].Samples[0].Values = {90, -90, 45, -45};
        song.Instruments[0].Samples[0].LoopLength = 4;
        cases.push_back({"loop-overshoot", song});
    }
    cases.push_back({"amiga-periods", Amiga(SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x02}},
                                                      {1, 0, EffectCell(fx::Arpeggio, 0xC4)}},
                                                     3))});
    // Both digits of 0x11 are set, so up and down compete. From volume 0 a slide down could not be
    // heard, while a slide up on the three later ticks of a speed-4 row gives 3, and 6 after the
    // remembered repeat on row 1.
    cases.push_back({"slide-up-wins", SongWith({{0, 0, {note::C4, 1, vol::Volume(0), fx::VolumeSlide, 0x11}},
                                                {1, 0, EffectCell(fx::VolumeSlide, 0x00)}},
                                               4)});
    // With memory the volume goes 32, 36, 40, 38, 36; without it the rows with parameter 0 change
    // nothing and it goes 32, 36, 36, 34, 34. Speed 1 is enough because fine slides act on a row's
    // first tick.
    cases.push_back({"fine-volume-memory", SongWith({{0, 0, {note::C4, 1, vol::Volume(32)}},
                                                     {1, 0, EffectCell(fx::FineVolumeUp, 4)},
                                                     {2, 0, EffectCell(fx::FineVolumeUp, 0)},
                                                     {3, 0, EffectCell(fx::FineVolumeDown, 2)},
                                                     {4, 0, EffectCell(fx::FineVolumeDown, 0)}},
                                                    1)});
    {
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff}}, {2, 0, {note::None, 1}}}, 3);
        // The flat envelope, switched on and with sustain (1 + 2), leaves the silencing to the
        // fade-out alone, and the high rate makes that quick. The instrument number on row 2 then
        // finds out whether there is still a voice to bring back.
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {10, 64}};
        song.Instruments[0].VolumeEnvelope.Flags = 3;
        song.Instruments[0].Fadeout = 32767;
        cases.push_back({"fade-out-keeps-voice", song});
    }
    // Two key offs, one as a note and one as K00, are each followed by a volume of 32, first from
    // the volume column and then from the effect. The sound returns only if the key off left a
    // voice that can still take a volume.
    cases.push_back({"key-off-silences", SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff}},
                                                   {2, 0, VolumeCell(vol::Volume(32))},
                                                   {3, 0, EffectCell(fx::KeyOff, 0x00)},
                                                   {4, 0, EffectCell(fx::SetVolume, 0x20)}},
                                                  1)});
    // In steps of 16 these are 15 * 16 = 240 and 8 * 16 = 128: the highest digit stays short of
    // the right edge at 255, and 8 is the exact centre.
    cases.push_back({"panning-steps-of-16", SongWith({{0, 0, {note::C4, 1, vol::Byte(vol::SetPanning, 15)}},
                                                      {1, 0, VolumeCell(vol::Byte(vol::SetPanning, 8))}},
                                                     2)});
    // The delay on row 1 has no note and falls due on tick 3 + 1 = 4, just as the envelope reaches
    // 0, so a restart there stands out against silence.
    cases.push_back({"note-delay-row", Falling({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::NoteDelay, 1)},
                                                {2, 0, {note::C4, 1, vol::Volume(48), fx::NoteDelay, 2}}},
                                               3)});
    cases.push_back({"vibrato", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                                          {1, 0, {note::C4, 0, vol::Empty, fx::Vibrato, 0x00}}},
                                         3)});
    {
        // Offset 0x08 is point 8 * 256 = 2048. The loop of instrument 5 ends at 256 + 1024 = 1280
        // and the sample itself at 2048, so the offset lies past both.
        XmSong song = SongWith({{0, 0, {note::C4, 5, vol::Empty, fx::SampleOffset, 0x08}}}, 3);
        XmSample s = LongSample(true);
        s.Values.resize(2048);
        s.LoopStart = 256;
        s.LoopLength = 1024;
        // These three only fill the numbers 2 to 4, so that the short loop becomes 5, the number
        // in the cell. Dropping one would leave the cell with a missing instrument.
        song.Instruments.push_back(InstrumentOf(LongSample(false), "one-shot"));
        song.Instruments.push_back(InstrumentOf(LongSample(true, true), "loop16"));
        song.Instruments.push_back(RichInstrument());
        song.Instruments.push_back(InstrumentOf(s, "short-loop"));
        cases.push_back({"offset-past-loop-silent", song});
    }
    {
        XmSong song = SongWith({{0, 0, {note::C4, 1}}}, 3);
        // The smallest step away from 0, which shows how a finetune is rounded when the steps are
        // coarser than one unit.
        song.Instruments[0].Samples[0].Finetune = -1;
        cases.push_back({"finetune-steps", song});
    }
    // Parameter 0xFF moves 255 * 4 = 1020 linear units a tick, more than the octave of 12 * 64 =
    // 768 up to C-5. The single sliding tick of a speed-2 row thus reaches the target, and what is
    // heard is the target's own finetune.
    cases.push_back({"porta-target-finetune", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetFinetune, 0}},
                                                        {1, 0, {note::C5, 0, vol::Empty, fx::TonePorta, 0xFF}}},
                                                       2)});
    // Row 1 starts at tick 4 with the envelope at 0 and the pitch slid down. A retrigger of the
    // sample alone stays silent there; one that restarts the note brings back the volume.
    cases.push_back({"retrigger-restarts-note",
                     Falling({{0, 0, {note::C4, 1, vol::Empty, fx::PortaDown, 0x04}}, {1, 0, EffectCell(fx::Retrigger, 2)}},
                             4)});
    cases.push_back({"note-cut-at-once", SongWith({{0, 0, {note::C4, 1}}, {1, 0, EffectCell(fx::NoteCut, 0)}}, 2)});
    // Both columns ask for the slide to D-4 at different speeds: 1 in the volume column is worth
    // 0x10 in the effect, 16 times the 0x01 beside it.
    cases.push_back({"volume-porta-speed",
                     SongWith({{0, 0, {note::C4, 1}},
                               {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 1), fx::TonePorta, 0x01}}},
                              3)});
    {
        XmSong song = Falling({{0, 0, {note::C4, 1}}}, 3);
        // Replaces Falling's envelope by one that loses 64 / 5 = 12.8 a tick. Whole steps of 16
        // would hide any rounding.
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {5, 0}};
        cases.push_back({"envelope-rounding", song});
    }
    {
        XmSong song = Falling({{0, 0, {note::C4, 1, vol::Volume(16), fx::GlobalVolume, 0x38}}}, 3);
        // A flat envelope of 6 with volume 16 and global volume 0x38 = 56 gives 16 * 56 / 64 = 14
        // and 14 * 6 / 64 = 1.3125. At such a low level the order of multiplying and rounding
        // changes the result clearly.
        song.Instruments[0].VolumeEnvelope.Points = {{0, 6}, {8, 6}};
        cases.push_back({"volume-product", song});
    }
    {
        XmSong song = SongWith({{0, 0, {note::C4, 5, vol::Empty, fx::MultiRetrig, 0x02}}}, 4);
        song.Instruments.push_back(InstrumentOf(LongSample(false), "one-shot"));
        song.Instruments.push_back(InstrumentOf(LongSample(true, true), "loop16"));
        song.Instruments.push_back(RichInstrument());
        XmSample s = LongSample(false);
        // At 8363 points a second, the usual rate of C-4, 200 points last about 24 ms. Two ticks
        // at tempo 125 take 40 ms, so the sample is over before the retrigger comes.
        s.Values.resize(200);
        song.Instruments.push_back(InstrumentOf(s, "short"));
        cases.push_back({"retrig-after-end", song});
    }
    // An interval of 3 does not divide the row's 4 ticks, so it can be heard whether the count
    // runs on into row 1 or starts again with the instrument number there.
    cases.push_back({"retrig-count", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x03}},
                                               {1, 0, {note::None, 1, vol::Empty, fx::MultiRetrig, 0x00}}},
                                              4)});
    {
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::B7}}, {2, 0, {note::F7, 2}}}, 2);
        song.Instruments.push_back(PlainInstrument(16));
        // F-7 is note 90, and 90 + 30 = 120 is the end of the ten octaves of 12 notes. B-7 on
        // instrument 1 is 96, the highest note a cell can hold.
        song.Instruments[1].Samples[0].RelativeNote = 30;
        cases.push_back({"note-range", song});
    }
    {
        // Relative note -2: C-4 slid up by 110, then C#0 (one below FT2's table) and C-0.
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x10}}, {1, 0, {note::Cs0, 1}},
                                {2, 0, {note::C0, 1}}},
                               3);
        // C#0 is note 2 and C-0 note 1, so they end up at 0 and -1.
        song.Instruments[0].Samples[0].RelativeNote = -2;
        cases.push_back({"note-below-table", song});
    }
    // C-4 has the linear period 4608. Five sliding ticks of 255 * 4 = 1020 would take off 5100 and
    // go below 0, so the period must stop at a limit, and row 1 slides back down from wherever
    // that is.
    cases.push_back({"period-limits", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0xFF}},
                                                {1, 0, EffectCell(fx::FinePortaDown, 0x0F)}},
                                               6)});
    // 0x91 sets the tempo to 145. At 44100 frames a second a tick is then 44100 * 2.5 / 145 =
    // 760.3 frames, and the fraction has to be dropped or carried over.
    cases.push_back({"tick-frames", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetSpeed, 0x91}}}, 6)});
    cases.push_back({"vibrato-into-volume-slide", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                                                            {1, 0, EffectCell(fx::VibratoVolumeSlide, 0x00)},
                                                            {2, 0, EffectCell(fx::Vibrato, 0x00)}},
                                                           3)});
    // Uses Song instead of SongWith because it needs the one-shot as instrument 2. The offsets 3,
    // 6 and 5 start at points 768, 1536 and 1280, so the start of the last note, which has
    // parameter 0, tells which of them was remembered.
    cases.push_back({"porta-ignores-offset", Song({{0, 0, {note::C4, 2, vol::Empty, fx::SampleOffset, 0x03}},
                                                {1, 0, {note::D4, 0, vol::Byte(vol::TonePorta, 8), fx::SampleOffset, 0x06}},
                                                {2, 0, EffectCell(fx::SampleOffset, 0x05)},
                                                {3, 0, {note::C4, 0, vol::Empty, fx::SampleOffset, 0x00}}},
                                               3)});
    cases.push_back({"pan-law", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::SetPanning, 0x01}},
                                          {0, 1, {note::C4, 1, vol::Empty, fx::SetPanning, 0xFF}},
                                          {2, 0, EffectCell(fx::SetPanning, 0x80)},
                                          {2, 1, EffectCell(fx::SetPanning, 0x40)}},
                                         3)});
    {
        // A loop back within order 1 to E60's row of order 0: the rows come round with other
        // loop counts, which end the song later under FT2's rules.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {2, 0, EffectCell(fx::PatternLoop, 0x00)}}, 2, 2, 4);
        song.Patterns.push_back(XmEmptyPattern(4, 2));
        song.Patterns[1].At(1, 0) = EffectCell(fx::PatternLoop, 0x02);
        // The note stands on row 2, the row number that E60 had in order 0, so a landing there is
        // heard.
        song.Patterns[1].At(2, 1) = {note::G4, 1};
        song.Orders = {0, 1};
        cases.push_back({"loop-state-end", song});
    }
    {
        // C-5 plays an empty second sample of volume 8: its volume stays for the instrument
        // number alone and the note after it.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::C5, 1}}, {2, 0, {note::None, 1}}, {3, 0, {note::C4}}}, 3);
        XmSample empty;
        empty.Volume = 8;
        empty.Panning = 200;
        song.Instruments[0].Samples.push_back(empty);
        // A cell's note counts from 1 and the key map from 0, hence the - 1. C-4 stays on the
        // first sample; C-5 and the keys above it get the empty one.
        for (int k = note::C5 - 1; k < 96; ++k) song.Instruments[0].KeyMap[k] = 1;
        cases.push_back({"empty-sample-defaults", song});
    }
    cases.push_back({"e90-restarts", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::PortaUp, 0x08}},
                                               {1, 0, EffectCell(fx::Retrigger, 0)}},
                                              3)});
    {
        // BFF on order 0's last row, restart position 1: FT2 plays order 1 and the song ends there.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {3, 0, EffectCell(fx::PositionJump, 0xFF)}}, 3, 2, 4);
        song.Patterns.push_back(XmEmptyPattern(4, 2));
        song.Patterns[1].At(0, 0) = {note::G4, 1};
        // Eight empty rows, against four in the other patterns: a player that went on to order 2
        // would show it in the song's length.
        song.Patterns.push_back(XmEmptyPattern(8, 2));
        song.Orders = {0, 1, 2};
        song.RestartPosition = 1;
        cases.push_back({"jump-past-end-restarts", song});
    }
    {
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::MultiRetrig, 0x81}},
                                {1, 0, {note::None, 2, vol::Empty, fx::MultiRetrig, 0x00}},
                                {2, 0, {note::None, 1, vol::Volume(32), fx::MultiRetrig, 0x00}}},
                               3);
        // Number 2 in this song, though the same instrument is 4 in songs made by Song().
        song.Instruments.push_back(RichInstrument());
        cases.push_back({"retrig-takes-instrument", song});
    }
    // Each delay of 1 plays its row twice, 6 ticks at speed 3. One pass has only ticks 0 to 2, so
    // the retrigger and the key off at 3 come due only if the count runs on into the repeat.
    cases.push_back({"delay-in-repeats-effects",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Arpeggio, 0x37}},
                               {0, 1, EffectCell(fx::PatternDelay, 1)},
                               {1, 0, {note::D4, 1, vol::Empty, fx::Retrigger, 3}},
                               {1, 1, EffectCell(fx::PatternDelay, 1)},
                               {2, 0, {note::E4, 1, vol::Empty, fx::KeyOff, 3}},
                               {2, 1, EffectCell(fx::PatternDelay, 1)}},
                              3)});
    cases.push_back({"row-keeps-pitch-offset",
                     SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Vibrato, 0x8F}},
                               {1, 0, {note::None, 0, vol::Byte(vol::Vibrato, 0), fx::VibratoControl, 0x00}},
                               {2, 0, {note::None, 0, vol::Byte(vol::Vibrato, 0)}},
                               {3, 0, EffectCell(fx::Arpeggio, 0x10)},
                               {4, 0, EffectCell(fx::PortaUp, 0x00)}},
                              3)});
    {
        // A ping-pong loop of 5 points with a loud point after it, which only the system's turn plays.
        XmSong song = SongWith({{0, 0, {note::C5, 1}}}, 6);
        // The loop holds the five points from index 2 on: 90, -60, 30, -90, 40. The 127 at index 7
        // is the first point outside it, which makes a turn that reads one point too far plain to
        // hear.
        song.Instruments[0].Samples[0].Values = {0, 20, 90, -60, 30, -90, 40, 127, 0};
        song.Instruments[0].Samples[0].Loop = XmLoop::PingPong;
        song.Instruments[0].Samples[0].LoopStart = 2;
        song.Instruments[0].Samples[0].LoopLength = 5;
        cases.push_back({"pingpong-mirrors", song});
    }
    {
        // A loop from 16 to 64 ending on the sustain point, released on row 3: FT2 loops while
        // the key is held and runs on to 0 after the release.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {3, 0, {note::KeyOff}}}, 3, 2, 8);
        // A reference into the instrument list: a push_back on song.Instruments after this line
        // could leave it dangling, so further instruments must be added before it.
        XmEnvelope& e = song.Instruments[0].VolumeEnvelope;
        e.Points = {{0, 64}, {2, 16}, {6, 64}, {9, 0}};
        e.SustainPoint = e.LoopEndPoint = 2;
        e.LoopStartPoint = 1;
        // On, sustain and loop together (1 + 2 + 4). The key off on row 3 comes at tick 9, after
        // the loop from tick 2 to tick 6 has gone round once, and the eight rows leave time for
        // the run down to 0.
        e.Flags = 7;
        cases.push_back({"envelope-loop-at-sustain", song});
    }
    {
        // A panning envelope with sustain on point 1, released on row 1 before it gets there:
        // FT2 pans on to point 2.
        XmSong song = SongWith({{0, 0, {note::C4, 1}}, {1, 0, {note::KeyOff}}}, 3, 2, 6);
        // Keeps the note sounding after the key off, so that the panning can still be heard as it
        // moves on.
        song.Instruments[0].VolumeEnvelope.Points = {{0, 64}, {1, 64}};
        song.Instruments[0].VolumeEnvelope.Flags = 1;
        XmEnvelope& e = song.Instruments[0].PanningEnvelope;
        e.Points = {{0, 0}, {6, 32}, {12, 64}};
        // Point 1 lies at tick 6, and the key off on row 1 comes at tick 3. The six rows make 18
        // ticks, enough to pass point 2 at tick 12.
        e.SustainPoint = 1;
        e.Flags = 3;
        cases.push_back({"panning-sustain-release", song});
    }
    // The falling envelope lasts 4 ticks, as long as one pass of the row, so a delayed note that
    // starts again in a repeat is heard just as the previous one has died away.
    cases.push_back({"delay-in-repeats", Falling({{0, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 1}},
                                                  {0, 1, EffectCell(fx::PatternDelay, 2)},
                                                  {2, 0, {note::E4, 1, vol::Volume(32), fx::NoteDelay, 2}},
                                                  {2, 1, EffectCell(fx::PatternDelay, 1)}},
                                                 4)});
    // ED0 beside a note and a fine slide, beside an instrument number alone, and alone after ED2.
    cases.push_back({"ed0-is-no-delay", Falling({{0, 0, {note::C4, 1, vol::Volume(16)}},
                                                 {1, 0, {note::C4, 1, vol::Byte(vol::FineSlideDown, 8), fx::NoteDelay, 0}},
                                                 {2, 0, {note::None, 1, vol::Empty, fx::NoteDelay, 0}},
                                                 {3, 0, EffectCell(fx::NoteDelay, 2)},
                                                 {4, 0, EffectCell(fx::NoteDelay, 0)}},
                                                3)});
    // A tone portamento to G-5, then a delayed note and E91 without note: C-4 comes again.
    cases.push_back({"porta-keeps-note", SongWith({{0, 0, {note::C4, 1}},
                                                   {1, 0, {note::G5, 0, vol::Empty, fx::TonePorta, 0x20}},
                                                   {2, 0, {note::None, 0, vol::Byte(vol::TonePorta, 0), fx::NoteDelay, 2}},
                                                   {3, 0, EffectCell(fx::Retrigger, 2)}},
                                                  4)});
    // Each parameter given on a row of speed 1 (channel 1 sets the speeds), then x00 at speed 3.
    cases.push_back({"memory-on-later-ticks", SongWith({{0, 0, {note::C4, 1, vol::Byte(vol::Vibrato, 8), fx::PortaUp, 0x10}},
                                                        {0, 1, EffectCell(fx::SetSpeed, 1)},
                                                        {1, 0, EffectCell(fx::PortaUp, 0x00)},
                                                        {1, 1, EffectCell(fx::SetSpeed, 3)},
                                                        {2, 0, EffectCell(fx::Tremolo, 0x4F)},
                                                        {2, 1, EffectCell(fx::SetSpeed, 1)},
                                                        {3, 0, EffectCell(fx::Tremolo, 0x00)},
                                                        {3, 1, EffectCell(fx::SetSpeed, 3)},
                                                        {4, 0, EffectCell(fx::VolumeSlide, 0x0F)},
                                                        {4, 1, EffectCell(fx::SetSpeed, 1)},
                                                        {5, 0, EffectCell(fx::VolumeSlide, 0x00)},
                                                        {5, 1, EffectCell(fx::SetSpeed, 3)},
                                                        {6, 0, EffectCell(fx::Vibrato, 0x40)}},
                                                       3)});
    {
        // Instrument 5 is missing: the instrument numbers after it, alone and beside C-5 out of
        // instrument 2's range, give the notes without one volume 0 and leave the panning 32.
        XmSong song = SongWith({{0, 0, {note::C4, 1, vol::Volume(16), fx::SetPanning, 0x20}},
                                {1, 0, {note::E4, 5}},
                                {2, 0, {note::None, 1}},
                                {3, 0, {note::D4}},
                                {4, 0, {note::C4, 5}},
                                {5, 0, {note::C5, 2}},
                                {6, 0, {note::F4}}},
                               3);
        song.Instruments.push_back(PlainInstrument(64, 200));
        // C-5 is note 61, and 61 + 70 = 131 lies beyond ten octaves (120), so the instrument
        // exists but the note cannot play. Its panning of 200 is far from the 32 set on row 0 and
        // would be noticed if it were taken over.
        song.Instruments[1].Samples[0].RelativeNote = 70;
        cases.push_back({"missing-instrument-defaults", song});
    }
    // T01 at speed 3, then beside an instrument number alone, a note alone and a delayed note with
    // an instrument number: the count starts again with the instrument's restarts only.
    cases.push_back({"instrument-resets-tremor", SongWith({{0, 0, {note::C4, 1, vol::Empty, fx::Tremor, 0x01}},
                                                           {1, 0, {note::None, 1, vol::Empty, fx::Tremor, 0x01}},
                                                           {2, 0, {note::C4, 0, vol::Empty, fx::Tremor, 0x01}},
                                                           {3, 0, {note::C4, 1, vol::Empty, fx::NoteDelay, 1}},
                                                           {4, 0, EffectCell(fx::Tremor, 0x01)}},
                                                          3)});
    return cases;
}
}  // namespace

std::vector<GoldenFixture> GoldenFixtures() {
    std::vector<GoldenFixture> fixtures;
    for (EffectCase& c : EffectCases()) {
        // Song takes its cells by value, so the case keeps its own. The longest case ends on row
        // 9, and the rows after a case's last cell let its last note ring on.
        XmSong song = Song(c.Rows, c.Speed, 12);
        // A second note beside the first, so that the mix holds two voices.
        song.Patterns[0].At(0, 1) = {note::G3, 3, vol::Volume(24)};
        const bool readable = std::string(c.Name) == "arpeggio" || std::string(c.Name) == "vibrato";
        // The song is stored as a copy, which leaves it intact for the Amiga version on the next
        // line. Each effect case thus gives two fixtures, such as "tremor" and "tremor-amiga".
        fixtures.push_back({c.Name, song, readable});
        fixtures.push_back({std::string(c.Name) + "-amiga", Amiga(song), false});
    }
    fixtures.push_back({"flow", FlowSong(), false});
    fixtures.push_back({"volume-column", VolumeColumnSong(), true});
    fixtures.push_back({"samples", SamplesSong(), false});
    fixtures.push_back({"instrument", InstrumentSong(), true});
    fixtures.push_back({"instrument-amiga", Amiga(InstrumentSong()), false});
    // The rule songs go in as they are, without a second voice or an Amiga twin, so that nothing
    // covers the difference they are made to show.
    for (RuleCase& c : RuleCases()) fixtures.push_back({std::string("rule-") + c.Rule, c.Song, false});
    return fixtures;
}
