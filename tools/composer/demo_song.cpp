// The demo song: eight channels in A minor (Am F C G), an intro, a groove, a variation, a
// breakdown and a short turnaround that jumps back to the groove.
#include "tools/composer/demo_song.h"

#include <string_view>

#include "tools/composer/demo_samples.h"

namespace {

enum Channel { Kick, Snare, Hat, Bass, Lead, Pluck, PadLow, PadHigh, ChannelCount };
enum Instrument : uint8_t { KickIns = 1, SnareIns, HatIns, BassIns, LeadIns, PluckIns, PadIns };

// "A-3" -> 46 (C-0 is 1).
constexpr uint8_t N(std::string_view name) {
    constexpr int semitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int s = semitone[name[0] - 'A'];
    if (name[1] == '#') ++s;
    return static_cast<uint8_t>((name[2] - '0') * 12 + s + 1);
}

struct Chord {
    uint8_t Root, Low, High, Arp[4];
};
// One chord a bar of 16 rows.
constexpr Chord Progression[4] = {
    {N("A-2"), N("C-4"), N("E-4"), {N("A-4"), N("C-5"), N("E-5"), N("C-5")}},
    {N("F-2"), N("A-3"), N("C-4"), {N("F-4"), N("A-4"), N("C-5"), N("A-4")}},
    {N("C-3"), N("G-3"), N("E-4"), {N("C-5"), N("E-5"), N("G-5"), N("E-5")}},
    {N("G-2"), N("B-3"), N("D-4"), {N("G-4"), N("B-4"), N("D-5"), N("B-4")}},
};

struct Writer {
    XmPattern P;
    unsigned FirstBar = 0;  // bar of the progression that row 0 plays
    explicit Writer(uint16_t rows, unsigned firstBar = 0)
        : P(XmEmptyPattern(rows, ChannelCount)), FirstBar(firstBar) {}
    const Chord& ChordAt(unsigned row) const { return Progression[(row / 16 + FirstBar) % 4]; }
    XmCell& At(unsigned row, Channel ch) { return P.At(row, ch); }
    void Note(unsigned row, Channel ch, uint8_t note, uint8_t ins, uint8_t vol = 0, uint8_t eff = 0,
              uint8_t par = 0) {
        At(row, ch) = XmCell{note, ins, vol, eff, par};
    }
    void Effect(unsigned row, Channel ch, uint8_t eff, uint8_t par) {
        At(row, ch).Effect = eff;
        At(row, ch).Parameter = par;
    }
    void Volume(unsigned row, Channel ch, uint8_t vol) { At(row, ch).Volume = vol; }
};

void Drums(Writer& w, unsigned from, unsigned to, bool busy) {
    for (unsigned r = from; r < to; ++r) {
        unsigned beat = r % 16;
        if (beat % 4 == 0) w.Note(r, Kick, N("C-4"), KickIns);
        if (beat == 4 || beat == 12) w.Note(r, Snare, N("C-4"), SnareIns);
        if (r % 2 == 0) w.Note(r, Hat, N("C-4"), HatIns, beat % 4 == 2 ? 0x40 : 0x28);
        if (busy && r % 4 == 3) w.Note(r, Hat, N("C-4"), HatIns, 0x20, 0xE, 0xD3);  // off-beat hat, delayed
    }
}

void Bassline(Writer& w, unsigned from, unsigned to) {
    static constexpr int8_t Steps[16] = {0, -1, -1, 0, -1, -1, 12, -1, 0, -1, 0, 12, -1, 0, -1, 7};
    for (unsigned r = from; r < to; ++r) {
        const Chord& c = w.ChordAt(r);
        int8_t step = Steps[r % 16];
        if (step >= 0) w.Note(r, Bass, static_cast<uint8_t>(c.Root + step), BassIns);
    }
}

void Pads(Writer& w, unsigned from, unsigned to) {
    for (unsigned r = from; r < to; r += 16) {
        const Chord& c = w.ChordAt(r);
        w.Note(r, PadLow, c.Low, PadIns, 0, 0x8, 0x50);    // set panning left of centre
        w.Note(r, PadHigh, c.High, PadIns, 0, 0x8, 0xB0);  // and right of it
    }
}

void Arpeggio(Writer& w, unsigned from, unsigned to) {
    for (unsigned r = from; r < to; r += 2) {
        const Chord& c = w.ChordAt(r);
        w.Note(r, Pluck, c.Arp[(r / 2) % 4], PluckIns, 0x30);
    }
}

// Intro: the pads swell while the global volume rises, hats and bass join half way.
XmPattern Intro() {
    Writer w(64);
    w.Effect(0, Kick, 0x10, 0x10);                              // G10: global volume 16
    for (unsigned r = 0; r < 6; ++r) w.Effect(r, PadHigh, 0x11, 0x10);  // H10: raise it to 46, leaving headroom
    Pads(w, 0, 64);
    for (unsigned r = 16; r < 32; ++r) w.Volume(r, PadLow, 0xD1);  // panning slide left
    for (unsigned r = 48; r < 64; ++r) w.Volume(r, PadHigh, 0xE1);  // and right
    for (unsigned r = 32; r < 64; r += 2) w.Note(r, Hat, N("C-4"), HatIns, static_cast<uint8_t>(0x18 + (r - 32)));
    w.Note(32, Bass, N("A-2"), BassIns);
    w.Note(40, Bass, N("A-3"), 0, 0, 0x3, 0x20);  // tone portamento up an octave
    w.Note(48, Bass, N("C-3"), BassIns);
    w.Note(56, Bass, N("G-2"), 0, 0xF3);          // volume-column tone portamento
    Arpeggio(w, 48, 64);
    for (unsigned r = 48; r < 64; r += 2) w.Volume(r, Pluck, static_cast<uint8_t>(0x10 + (r - 48) * 2));
    w.Note(63, Snare, N("C-4"), SnareIns, 0, 0xE, 0x92);  // E92: a short roll into the groove
    return w.P;
}

// The lead melody: (row, note, effect, parameter); note 0 means an effect alone.
struct Step {
    uint8_t Row, Note, Effect, Param, Volume;
};
constexpr Step Melody[] = {
    {0, N("E-5"), 0x4, 0x46, 0},  {6, N("D-5"), 0, 0, 0},       {8, N("C-5"), 0, 0, 0},
    {10, N("D-5"), 0, 0, 0},      {12, N("E-5"), 0x4, 0x00, 0},  {16, N("F-5"), 0x4, 0x36, 0},
    {22, N("E-5"), 0, 0, 0},      {24, N("C-5"), 0xA, 0x02, 0},  {28, 0, 0xA, 0x00, 0},
    {32, N("G-5"), 0x4, 0x48, 0}, {36, 0, 0x6, 0x01, 0},         {40, N("E-5"), 0, 0, 0x75},
    {44, N("D-5"), 0xE, 0xA4, 0}, {46, N("C-5"), 0xE, 0xB4, 0},  {48, N("B-4"), 0x4, 0x56, 0},
    {54, N("D-5"), 0x1, 0x02, 0}, {56, N("G-4"), 0, 0, 0x64},    {60, note::KeyOff, 0, 0, 0},
};

// Groove: the whole band, the lead with vibrato and slides.
XmPattern Groove() {
    Writer w(64);
    Drums(w, 0, 64, false);
    Bassline(w, 0, 64);
    Pads(w, 0, 64);
    Arpeggio(w, 0, 64);
    for (const Step& s : Melody)
        w.Note(s.Row, Lead, s.Note, s.Note != 0 && s.Note != note::KeyOff ? LeadIns : 0, s.Volume, s.Effect, s.Param);
    return w.P;
}

// Variation: glides, retriggers, cuts, delays and sample offsets.
XmPattern Variation() {
    Writer w(64);
    Drums(w, 0, 64, true);
    Bassline(w, 0, 64);
    Pads(w, 0, 64);
    Arpeggio(w, 0, 64);
    for (unsigned r = 0; r < 64; r += 4) w.Effect(r, Pluck, 0x8, r % 8 == 0 ? 0x40 : 0xC0);  // ping-pong panning
    for (unsigned r = 16; r < 64; r += 16) w.Effect(r, Kick, 0x9, 0x04);                     // punchier kick
    for (unsigned r = 2; r < 64; r += 8) w.Effect(r, Hat, 0xE, 0xC2);                        // clipped hats
    w.Note(0, Lead, N("A-4"), LeadIns, 0, 0x4, 0x34);
    w.Note(8, Lead, N("E-5"), 0, 0, 0x3, 0x08);       // glide up
    w.Note(16, Lead, N("F-5"), 0, 0, 0x5, 0x01);      // glide on with a fade
    w.Note(24, Lead, 0, 0, 0, 0x2, 0x03);             // fall away
    w.Note(28, Lead, N("C-5"), LeadIns, 0x90 | 0x4);  // fine volume up from the column
    w.Note(32, Lead, N("G-5"), LeadIns, 0, 0x4, 0x28);
    w.Note(40, Lead, N("E-5"), 0, 0, 0x3, 0x10);
    w.Note(48, Lead, N("D-5"), LeadIns, 0, 0xC, 0x30);  // C30: set volume
    w.Note(52, Lead, 0, 0, 0x83);                       // fine volume down from the column
    w.Note(56, Lead, N("B-4"), LeadIns, 0, 0x6, 0x02);
    w.Note(62, Lead, note::KeyOff, 0);
    for (unsigned r = 56; r < 64; ++r) w.Note(r, Snare, N("C-4"), SnareIns, static_cast<uint8_t>(0x28 + (r - 56) * 4), 0xE, 0x93);
    return w.P;
}

// Breakdown: half the band, a slower tempo, and a break out after two bars.
XmPattern Breakdown() {
    Writer w(64);
    w.Effect(0, Kick, 0xF, 0x07);   // speed 7
    w.Effect(0, Snare, 0xF, 0x70);  // BPM 112
    Pads(w, 0, 32);
    for (unsigned r = 0; r < 32; r += 2) w.Note(r, Hat, N("C-4"), HatIns, 0x20);
    w.Note(0, Bass, N("A-2"), BassIns, 0, 0x2, 0x00);
    w.Note(8, Bass, N("F-2"), BassIns, 0, 0xA, 0x01);
    w.Note(16, Bass, N("C-3"), BassIns, 0x60 | 0x1);  // column slide down
    w.Note(24, Bass, N("G-2"), BassIns, 0x70 | 0x1);  // and up
    w.Note(0, Lead, N("C-5"), LeadIns, 0, 0x4, 0x24);
    w.Note(12, Lead, note::KeyOff, 0);
    w.Note(16, Lead, N("D-5"), LeadIns, 0xB4);  // column vibrato
    w.Note(24, Lead, N("E-5"), 0, 0xA6, 0x3, 0x04);
    w.Note(31, Kick, N("C-4"), KickIns, 0, 0xD, 0x00);  // break to the next order's first row
    return w.P;
}

// Turnaround: 32 rows back at full tempo, then a jump back to the groove.
XmPattern Turnaround() {
    Writer w(32, 2);
    Drums(w, 0, 32, false);
    w.Effect(0, Kick, 0xF, 0x06);   // back to speed 6 (after the drums, which fill whole cells)
    w.Effect(0, Snare, 0xF, 0x7D);  // and BPM 125
    Bassline(w, 0, 32);
    Pads(w, 0, 32);
    Arpeggio(w, 0, 32);
    w.Note(0, Lead, N("G-5"), LeadIns, 0, 0x4, 0x46);
    w.Note(16, Lead, N("E-5"), LeadIns, 0, 0x6, 0x01);
    w.Note(28, Lead, note::KeyOff, 0);
    w.Effect(31, Lead, 0xB, 0x01);  // back to the groove
    return w.P;
}

}  // namespace

XmSong ComposeDemoSong() {
    XmSong song;
    song.Name = "Zentari demo";
    song.Channels = ChannelCount;
    song.Tempo = 6;
    song.Bpm = 125;
    song.RestartPosition = 1;
    song.Orders = {0, 1, 2, 1, 2, 3, 4};
    song.Patterns = {Intro(), Groove(), Variation(), Breakdown(), Turnaround()};
    song.Instruments = {DemoKick(), DemoSnare(), DemoHat(), DemoBass(), DemoLead(), DemoPluck(), DemoPad()};
    return song;
}

std::vector<uint8_t> DemoSongImage() { return XmWrite(ComposeDemoSong()); }
