// The emulated Gravis Ultrasound's state, shared by its port interface and its playback.
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/machine/gf1.h"
#include "platform/machine/port_bus.h"

namespace machine {

namespace gf1 {

// About 370 ms at the highest rate: room for the flush event coming late.
constexpr uint32_t PendingCapacity = 16384;

struct Card {
    std::mutex Lock;
    bool Present;
    uint16_t Port;
    uint8_t Revision;
    const ZSS_CardAudioOps* Audio;
    Gf1Synth Synth;

    uint8_t VoiceSelect;
    uint8_t RegisterSelect;
    uint8_t DataLow;  // latched by a byte write to the low data port
    uint32_t DramAddress;
    uint8_t Reset;
    uint8_t MixControl;

    // Frame n of the present rate falls at BaseNs + (n - BaseFrame) / rate seconds.
    uint64_t BaseNs;
    uint64_t BaseFrame;
    uint64_t Frames;  // rendered so far; may run ahead of machine time while a ramp is polled
    uint64_t FramesToSink;

    // Frames waiting for the flush event, at the present rate. Kept only while a sink is wanted:
    // from the first voice started at this rate until the rate changes.
    bool SinkWanted;
    uint32_t PendingFrames;
    int16_t Pending[2 * PendingCapacity];
    uint32_t FlushEventId;  // 0 when none is scheduled
};

extern Card Gus;
extern const PortChip Ports;

// Lock held. Renders up to the present machine time.
void CatchUp();
// Lock held. Renders `count` frames beyond what machine time asks for.
void RunAhead(uint32_t count);
// Lock held. A voice was started: the sink is wanted from now on.
void WantSink();
// Lock held. The output rate may have changed: what was played at the old rate is dropped and
// its sink goes at the next flush.
void RateMayHaveChanged(uint32_t oldRate);

}  // namespace gf1

}  // namespace machine
