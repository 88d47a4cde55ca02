// The emulated audio system behind the amplifier-mixer: how the platform brings it down, and
// what tests may see and steer of it.
#pragma once
#include <cstdint>

#include "platform/audio/card_audio.h"
#include "platform/os2/mmpm.h"

// Closes a device that is still open (platform shut-down).
void ZSS_DartAudioShutdown();
// Where played buffers go: the host sinks unless a test hands in its own.
void ZSS_DartAudioUse(const ZSS_CardAudioOps* audio);

// Tests. While held, the audio-system thread plays nothing; the test then reports completions
// itself, on its own thread, as the audio system would.
void ZSS_DartAudioHold(bool held);
uint32_t ZSS_DartAudioQueued(MCI_MIX_BUFFER** buffers, uint32_t max);
// The oldest written buffer has played: its event is delivered. False when none is written.
bool ZSS_DartAudioComplete();
// The stream error of a stream that ran dry.
void ZSS_DartAudioReportDry();
bool ZSS_DartAudioOpen();

struct ZSS_MciLogEntry {
    USHORT Device;
    USHORT Message;
    ULONG Flags;
    ULONG Result;
};
uint32_t ZSS_MciLogCount();
ZSS_MciLogEntry ZSS_MciLogAt(uint32_t index);
void ZSS_MciLogClear();
// The next command with this message and every bit of `flags` fails.
void ZSS_MciFailNext(USHORT message, ULONG flags);
