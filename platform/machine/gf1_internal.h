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

enum class RecordState : uint8_t { None, Silent, Voiced, Ended };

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

    // One recording from the moment the output starts (the DAC on, out of reset) until it stops
    // (a reset or the DAC off) or the card is unplugged, silent wherever nothing plays, at one
    // rate: that of the first voice started. Until then the output can only have been silent, so
    // only its length is kept; a new voice count starts it over, and a stop within a flush
    // interval of the start forgets it (a driver's probe and reset). Nothing after its end is
    // recorded, so that it ends where the program stopped its output.
    RecordState Take;
    uint64_t RecordStartNs;
    uint32_t RecordRate;  // fixed once Voiced
    uint64_t LeadFrames;  // silence owed to the sink ahead of the pending frames
    // Frames at other rates reach the recording's by linear interpolation: the next output
    // frame lies Phase / 2^32 input frames after Last (Phase 2^32 at equal rates, which copies).
    uint64_t ResampleStep;
    uint64_t ResamplePhase;
    int16_t Last[2];
    // Frames waiting for the flush event, at the recording's rate.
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
// Lock held. A voice was started: the recording's rate is fixed and its sink wanted.
void WantSink();
// Lock held. True while the frames rendered are recorded.
inline bool Recorded() { return Gus.Take == RecordState::Voiced; }
// Lock held. True while a voice's start would fix the recording's rate.
inline bool AwaitingVoice() { return Gus.Take == RecordState::None || Gus.Take == RecordState::Silent; }
// Lock held. The reset register was written: the output may have started (or, before any
// voice, been reset).
void OutputMayHaveStarted();
// Lock held. The output rate may have changed: the frames go on, converted to the recording's
// rate.
void RateMayHaveChanged(uint32_t oldRate);

}  // namespace gf1

}  // namespace machine
