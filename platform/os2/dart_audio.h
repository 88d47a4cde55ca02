// The emulated audio system behind the amplifier-mixer: how the platform brings it down, and
// what tests may see and steer of it.
#pragma once
#include <cstdint>

#include "platform/audio/card_audio.h"
#include "platform/os2/mmpm.h"

namespace os2emu {

// Closes a device that is still open (platform shut-down).
void DartAudioShutdown();
// Where played buffers go: the host sinks unless a test hands in its own.
void DartAudioUse(const ZSS_CardAudioOps* audio);

// Tests. While held, the audio-system thread plays nothing; the test then reports completions
// itself, on its own thread, as the audio system would.
void DartAudioHold(bool held);
uint32_t DartAudioQueued(MCI_MIX_BUFFER** buffers, uint32_t max);
// The oldest written buffer has played: its event is delivered. False when none is written.
bool DartAudioComplete();
// The stream error of a stream that ran dry.
void DartAudioReportDry();
bool DartAudioOpen();

struct MciLogEntry {
    USHORT Device;
    USHORT Message;
    ULONG Flags;
    ULONG Result;
};
uint32_t MciLogCount();
MciLogEntry MciLogAt(uint32_t index);
void MciLogClear();
// The next command with this message and every bit of `flags` fails.
void MciFailNext(USHORT message, ULONG flags);

}  // namespace os2emu
