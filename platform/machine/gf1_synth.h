// The GF1 synthesizer: 32 voices that play 8-bit points from the card's DRAM, each with a 20-bit
// address and a 9-bit fraction, forward and bidirectional loops, a 12-bit logarithmic volume
// with its own ramp, and 16 pan positions. It knows nothing of ports: the DOS card's port
// interface and the OS/2 kernel driver both drive it through the voice registers below.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint32_t GF1_VOICES = 32;
constexpr uint32_t GF1_MIN_VOICES = 14;
constexpr uint32_t GF1_CLOCK = 617400;  // output frames per second times active voices
constexpr uint32_t GF1_MAX_DRAM = 1024 * 1024;

// Voice control (register 0x00) and volume control (0x0D) bits.
constexpr uint8_t GF1_STOPPED = 0x01;
constexpr uint8_t GF1_STOP = 0x02;
constexpr uint8_t GF1_LOOP = 0x08;
constexpr uint8_t GF1_BIDIRECTIONAL = 0x10;
constexpr uint8_t GF1_DECREASING = 0x40;

// Addresses are kept as the register pairs hold them: 20 bits of points over 9 bits of fraction.
struct Gf1Voice {
    uint8_t Control;
    uint16_t FrequencyControl;
    uint32_t LoopStart;
    uint32_t LoopEnd;  // the last point of the loop (or of the sample), inclusive
    uint32_t Current;
    uint8_t RampRate;
    uint8_t RampStart;  // upper 8 bits of the 12-bit bounds
    uint8_t RampEnd;
    uint16_t Volume;    // 12-bit
    uint8_t Pan;        // 0..15
    uint8_t VolumeControl;
    uint16_t RampCountdown;  // frames until the ramp's next step
};

struct Gf1Synth {
    Gf1Voice Voices[GF1_VOICES];
    uint32_t ActiveVoices;  // 14..32
    uint8_t* Dram;          // DramSize bytes, owned by whoever made the synthesizer
    uint32_t DramSize;
    bool DacEnabled;
};

// Power-on state: every voice and ramp stopped, 14 active voices, DAC off. DRAM is kept.
void Gf1SynthReset(Gf1Synth& synth);

// Frames per second for the present voice count: 617400 / voices.
uint32_t Gf1SynthRate(const Gf1Synth& synth);

// Register 0x0E: 0xC0 + voices - 1; fewer than 14 count as 14.
void Gf1SynthSetActiveVoices(Gf1Synth& synth, uint8_t value);

// The voice registers 0x00..0x0D as the GF1 numbers them (reads use the same number; the caller
// strips the 0x80 of a read). 8-bit registers take the low byte of `value`.
void Gf1SynthWrite(Gf1Synth& synth, uint32_t voice, uint8_t reg, uint16_t value);
uint16_t Gf1SynthRead(const Gf1Synth& synth, uint32_t voice, uint8_t reg);

// True when a voice of the active ones plays (neither stop bit set).
bool Gf1SynthAnyVoicePlaying(const Gf1Synth& synth);

// Plays `count` frames of interleaved 16-bit stereo into `frames`, or only advances the voices
// when `frames` is null. Pan position 15 goes to the first sample of each frame, as the system's
// software mixer sends FinalPanning 255, so every device of the system sounds the same.
void Gf1SynthRender(Gf1Synth& synth, int16_t* frames, uint32_t count);

}  // namespace machine
