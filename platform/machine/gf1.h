// The emulated Gravis Ultrasound: the GF1's register interface at the base port it is jumpered
// to (voice select, register select, 16- and 8-bit data, DRAM data, mix control and the board
// revision port), DRAM of 256 KB to 1 MB, and the synthesizer of gf1_synth.h sending its sound
// to a host sink: one recording from the start of its output to its stop, at the output rate of
// its first voice (later rates converted to it).
//
// The synthesizer is brought up to machine time whenever a register is touched, and a read of a
// running volume ramp's status moves the card one frame further on by itself, as the real card
// would have while the processor polled it: a driver that busy-waits for a ramp inside an
// interrupt, where machine time stands still, still sees it end.
#pragma once
#include <cstdint>

#include "platform/audio/card_audio.h"
#include "platform/machine/gf1_synth.h"

namespace machine {

// The base port an ULTRASND value names, read as its owner meant it: hexadecimal digits after
// leading blanks, commas and "$". False when it names no port a card can be jumpered to
// (0x200..0x2F0 on a boundary of sixteen).
bool Gf1PortFrom(const char* ultrasnd, uint16_t* port);

// Plugs a card with `dramKb` of DRAM (rounded down to whole 256 KB banks) and board revision
// byte `revision` in at `port`; replaces a card already there. False (and no card) when its
// ports are taken. `audio` must outlive the card.
bool Gf1PlugIn(uint16_t port, uint32_t dramKb, uint8_t revision, const ZSS_CardAudioOps* audio);
// Gives the ports back, frees the DRAM and closes the sink. The machine's event thread must not
// be delivering events.
void Gf1Unplug();

struct Gf1State {
    bool Present;
    uint16_t Port;
    uint32_t DramSize;
    uint8_t Reset;        // register 0x4C
    uint8_t MixControl;   // the last byte written to the base port
    uint32_t OutputRate;  // frames per second for the active voices
    uint64_t FramesRendered;
    uint64_t FramesToSink;
    Gf1Synth Synth;   // Dram is null in a snapshot
};
Gf1State Gf1Snapshot();

// Copies DRAM bytes out (tests). False when the range is not all populated.
bool Gf1ReadDram(uint32_t address, uint8_t* bytes, uint32_t count);

// Brings the card up to the present machine time and hands what it played to the sink.
void Gf1Flush();

}  // namespace machine
