// What the system's mixer lends the quality path, so that both take the voice layer's requests
// and reach the device's output the same way.
#pragma once
#include <cstdint>

#include "core/voice.h"
#include "mixer/mixer.h"

// Takes over the voice's requests (stop, start, volume, panning, frequency) into its mix voice.
void ZSS_MixApplyRequests(ZSS_Voice& voice, ZSS_MixVoice& mix, uint32_t rate);

// Where `size` bytes of output go: a host address of the program's own memory, or the range that
// the selector names; null when that range does not lie inside its segment.
uint8_t* ZSS_MixOutputBytes(const ZSS_MixerStateRecord& state, uint64_t size);
