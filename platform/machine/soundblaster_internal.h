// The emulated Sound Blaster's state, shared by its port interface and its playback.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/machine/soundblaster.h"

namespace machine {

namespace sb {

struct Transfer {
    bool Playing;
    bool Wide;
    bool Signed;
    bool AutoInit;
    uint8_t Channels;
    uint8_t DmaChannel;
    uint32_t BlockUnits;
    uint32_t SinkRate;
    // Block k ends at StartNs + k × BlockNsNumerator / BlockNsDenominator: computed from the start
    // each time, so rounding never adds up to drift.
    uint64_t StartNs;
    uint64_t BlockNsNumerator;
    uint64_t BlockNsDenominator;
    uint64_t BlockIndex;
    uint32_t EventId;
    uint32_t Generation;
};

struct Card {
    std::mutex Lock;
    bool Present;
    uint8_t Major, Minor;
    SoundBlasterJumpers Jumpers;
    const ZSS_CardAudioOps* Audio;

    bool ResetHigh;
    uint8_t Queue[16];  // bytes waiting at the read data port
    uint8_t QueueHead, QueueCount;
    uint8_t LastRead;
    uint8_t Command, ArgsWanted, ArgCount;
    uint8_t Args[3];
    bool Speaker;
    bool HighSpeed;
    uint8_t TimeConstant;
    uint16_t OutputRate;
    uint16_t BlockSize;
    uint8_t MixerIndex;
    uint8_t Mixer[256];
    bool Pending8, Pending16;  // IRQ raised and not yet acknowledged

    Transfer Play;
    uint64_t BlocksPlayed, Interrupts;
    uint32_t Resets;
    uint32_t CommandCount;
    uint8_t Commands[64];
};

extern Card Sb;
// Held around every write to the sink and every change of it; never taken with Sb.Lock held
// by the writer, so a slow sink never blocks the card's ports.
extern std::mutex SinkLock;
extern ZSS_AudioSink* Sink;
extern ZSS_AudioFormat SinkFormat;

// Lock held. Starts a transfer of `units` DMA units per block (the sink is made ready).
void StartTransfer(bool wide, bool isSigned, bool autoInit, uint8_t channels, uint32_t units);
// Lock held.
void StopTransfer();
// Without the lock: closes the sink.
void CloseSink();

}  // namespace sb

}  // namespace machine
