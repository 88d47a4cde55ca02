// The emulated Sound Blaster: a DSP of any version (2.x as the SB 2.0, 3.x as the SB Pro with
// its mixer's stereo bit, 4.x as the SB 16) at the port, IRQ and DMA channels it is jumpered to.
// It plays the DMA region in the programmed format and rate, pulled through the 8237s, raises
// its IRQ at the end of every block, and sends its sound to a host sink.
#pragma once
#include <cstdint>

#include "platform/audio/card_audio.h"

namespace machine {

constexpr uint8_t SB_NONE = 255;  // an IRQ or DMA jumper left open

struct SoundBlasterJumpers {
    uint16_t Port;
    uint8_t Irq;    // 2..15, or SB_NONE
    uint8_t Dma8;   // 0..3, or SB_NONE
    uint8_t Dma16;  // 4..7 (SB 16 only), or SB_NONE
};

// The jumpers a BLASTER value describes, read as its owner meant them: A in hexadecimal, I in
// decimal, D and H one digit each, any case. False when it names no usable port (then the card
// is not plugged in).
bool SoundBlasterJumpersFrom(const char* blaster, SoundBlasterJumpers* jumpers);

// Plugs a card with DSP version major.minor in at `jumpers`; replaces a card already there.
// False (and no card) when its ports are taken. `audio` must outlive the card.
bool SoundBlasterPlugIn(uint8_t dspMajor, uint8_t dspMinor, const SoundBlasterJumpers& jumpers,
                            const ZSS_CardAudioOps* audio);
// Stops the card, gives its ports back and closes its sink. The machine's event thread must not
// be delivering its events (stopped, or the card idle).
void SoundBlasterUnplug();

struct SoundBlasterState {
    bool Present;
    bool Playing;
    bool Speaker;
    bool HighSpeed;
    bool Wide;      // 16-bit samples
    bool Signed;
    bool AutoInit;
    uint8_t Channels;
    uint8_t DmaChannel;
    uint8_t TimeConstant;
    uint8_t MixerOutput;  // SB Pro mixer register 0Eh: bit 1 stereo
    uint16_t OutputRate;  // command 41h
    uint16_t BlockSize;   // command 48h, the value written (one less than the bytes)
    uint32_t SinkRate;    // frames per second of the running transfer
    uint32_t BlockUnits;  // DMA units (bytes or words) per block of the running transfer
    uint64_t BlocksPlayed;
    uint64_t Interrupts;
    uint32_t Resets;         // DSP resets since plug-in
    uint32_t CommandCount;   // bytes written to the DSP since plug-in
    uint8_t Commands[64];    // the last of them, oldest first (min(CommandCount, 64) bytes)
};
SoundBlasterState SoundBlasterSnapshot();

}  // namespace machine
