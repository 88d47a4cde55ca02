// The numbering of a pattern cell as the player reads it: its notes, its effect index, and the
// volume column's bytes and command index. The player, the screen's name tables and the test
// fixtures all take these names from here.
#pragma once
#include <cstdint>

namespace note {
// 0 is no note, 1..96 are C-0..B-7 (s for sharp), 97 is key off. B-7 has no period in the
// format, so A#7 is the highest note that starts. B-0 (12) goes without a name: <termios.h>
// defines B0 as a macro.
enum Note : uint8_t {
    None = 0,
    C0 = 1, Cs0, D0, Ds0, E0, F0, Fs0, G0, Gs0, A0, As0,
    C1 = 13, Cs1, D1, Ds1, E1, F1, Fs1, G1, Gs1, A1, As1, B1,
    C2, Cs2, D2, Ds2, E2, F2, Fs2, G2, Gs2, A2, As2, B2,
    C3, Cs3, D3, Ds3, E3, F3, Fs3, G3, Gs3, A3, As3, B3,
    C4, Cs4, D4, Ds4, E4, F4, Fs4, G4, Gs4, A4, As4, B4,
    C5, Cs5, D5, Ds5, E5, F5, Fs5, G5, Gs5, A5, As5, B5,
    C6, Cs6, D6, Ds6, E6, F6, Fs6, G6, Gs6, A6, As6, B6,
    C7, Cs7, D7, Ds7, E7, F7, Fs7, G7, Gs7, A7, As7, B7,
    KeyOff,
};
static_assert(B7 == 96 && KeyOff == 97);
}  // namespace note

namespace fx {
// The effect index: a file's effect number 0..35 (0..9, then A..Z from 10), except command E, which
// the decoder splits into E0..EF at 36..51. Letters without an entry here do nothing.
enum Effect : uint8_t {
    Arpeggio = 0x00,
    PortaUp = 0x01,
    PortaDown = 0x02,
    TonePorta = 0x03,
    Vibrato = 0x04,
    TonePortaVolumeSlide = 0x05,
    VibratoVolumeSlide = 0x06,
    Tremolo = 0x07,
    SetPanning = 0x08,
    SampleOffset = 0x09,
    VolumeSlide = 0x0A,
    PositionJump = 0x0B,
    SetVolume = 0x0C,
    PatternBreak = 0x0D,
    Extended = 0x0E,  // E: only in the file; the decoder turns it into E0..EF
    SetSpeed = 0x0F,
    GlobalVolume = 0x10,       // G
    GlobalVolumeSlide = 0x11,  // H
    KeyOff = 0x14,             // K
    EnvelopePosition = 0x15,   // L
    PanningSlide = 0x19,       // P
    MultiRetrig = 0x1B,        // R
    Tremor = 0x1D,             // T
    ExtraFinePorta = 0x21,     // X: X1x up, X2x down
    LastFileEffect = 0x23,     // Z: numbers past it would land on E0..EF
    // Exy becomes E0 + x with parameter y.
    AmigaFilter = 36,  // E0
    FinePortaUp,       // E1
    FinePortaDown,     // E2
    Glissando,         // E3
    VibratoControl,    // E4
    SetFinetune,       // E5
    PatternLoop,       // E6
    TremoloControl,    // E7
    UnusedE8,          // E8
    Retrigger,         // E9
    FineVolumeUp,      // EA
    FineVolumeDown,    // EB
    NoteCut,           // EC
    NoteDelay,         // ED
    PatternDelay,      // EE
    UnusedEF,          // EF
    Count,
    None = 255,  // a cell whose effect and parameter are both 0
};

// The index of the extended command Ex.
constexpr Effect ExtendedIndex(uint8_t x) { return static_cast<Effect>(AmigaFilter + (x & 0x0F)); }
static_assert(ExtendedIndex(0xD) == NoteDelay && Count == 52);

// Bit 2 of E4x and E7x keeps the vibrato's or the tremolo's wave position across new notes.
constexpr uint8_t kWaveKeepsPosition = 4;
}  // namespace fx

namespace vol {
// The volume-column command index: bytes 0x60..0xFF are command byte / 16 - 5 with the low nibble
// as parameter; 0x51..0x5F are command Inert, which does nothing.
enum Command : uint8_t {
    Inert = 0,          // 0x51..0x5F
    SlideDown = 1,      // 0x6y
    SlideUp,            // 0x7y
    FineSlideDown,      // 0x8y
    FineSlideUp,        // 0x9y
    VibratoSpeed,       // 0xAy
    Vibrato,            // 0xBy
    SetPanning,         // 0xCy
    PanningSlideLeft,   // 0xDy
    PanningSlideRight,  // 0xEy
    TonePorta,          // 0xFy
    Count,
    NoCommand = 255,
};

// The volume byte: 0 is empty, 0x10..0x50 set the volume 0..64, 0x51 and up are commands; bytes
// below 0x10 mean nothing in the format.
constexpr uint8_t Empty = 0x00;
constexpr uint8_t SetVolumeFirst = 0x10;
constexpr uint8_t SetVolumeLast = 0x50;
// The loudest channel volume, the one SetVolumeLast sets.
constexpr uint8_t MaxVolume = SetVolumeLast - SetVolumeFirst;

// The byte of a command with parameter y.
constexpr uint8_t Byte(Command command, uint8_t y) { return static_cast<uint8_t>((command + 5) * 16 + (y & 0x0F)); }
// The byte that sets a volume of 0..64.
constexpr uint8_t Volume(uint8_t volume) { return static_cast<uint8_t>(SetVolumeFirst + volume); }

constexpr bool SetsVolume(uint8_t byte) { return byte >= SetVolumeFirst && byte <= SetVolumeLast; }
constexpr bool SetsPanning(uint8_t byte) { return byte >= Byte(SetPanning, 0) && byte <= Byte(SetPanning, 15); }
// The command of a byte above SetVolumeLast.
constexpr Command CommandOf(uint8_t byte) {
    return byte >= Byte(SlideDown, 0) ? static_cast<Command>(byte / 16 - 5) : Inert;
}
static_assert(Byte(TonePorta, 15) == 0xFF && CommandOf(0xC4) == SetPanning && CommandOf(0x55) == Inert);
}  // namespace vol
