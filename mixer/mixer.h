// Software mixer for the mixed-mode devices.
#pragma once
#include <cstdint>
#include "core/voice.h"
#include "module/module.h"

// The play point is Position plus PositionFraction / 65536, in sample points, and moves by
// StepWhole plus StepFraction / 65536 a frame: 10 + 0.5 with a step of 1 + 0.5 gives 12.0. EndByte
// counts bytes instead, and ZSS_MixVoiceBlock sets it again from the sample.
struct ZSS_MixVoice {
    ZSS_Sample* PlaySample;
    uint32_t Position;
    uint32_t PlayFrequency;
    uint32_t StepWhole;
    uint32_t StepFraction;
    uint32_t PositionFraction;
    uint16_t MixPanning;
    uint16_t MixVolume;
    uint16_t VolumeFirst;
    uint16_t VolumeSecond;
    uint32_t EndByte;
};

struct ZSS_MixerStateRecord {
    uint32_t MixRate;
    uint32_t BlockFrames;
    int32_t* MixBuffer;
    uintptr_t OutputAddress;  // offset within OutputSelector's segment, or a host address when 0
    uint16_t OutputSelector;
    uint16_t OutputFormat;
    ZSS_MixVoice MixVoices[ZSS_MAX_VOICES];
    // The quality path's state (mix_quality_state.h); null while the system's own mix runs.
    struct ZSS_MixQualityState* Quality;
    // Stereo frames are written left channel first, as hosts and files want them, instead of in
    // the buffer's order (right first, as the cards take them). Set by the render device; the
    // system's own mix follows it, the quality path writes in the buffer's order.
    bool LeftFirst;
    // A seek's pass (ZSS_MixAdvanceVoices): per voice, the frames it has still to move on by its
    // current step; before them, the distance (16.16 points) its earlier steps owe, which stays
    // short of the sample's or loop's end, so that it is a plain sum whatever the steps were.
    uint32_t PassPending[ZSS_MAX_VOICES];
    uint64_t PassOwed[ZSS_MAX_VOICES];
    // Where the voice stands (PassPending and PassOwed not yet moved): the distance to its end
    // (0 at or past it, or without data), valid for the voices whose bit is set in
    // PassRoomKnown.
    uint64_t PassRoom[ZSS_MAX_VOICES];
    uint32_t PassRoomKnown;
    // The voices a pass has walked since the last settling: only they can owe frames.
    uint32_t PassVoices;
};

bool ZSS_MixerInit(uint32_t rate, uint32_t blockFrames, uint16_t selector, uintptr_t address,
                   uint16_t format);
bool ZSS_MixerDone();
bool ZSS_MixLoadSample(ZSS_Sample* sample);
bool ZSS_MixFreeSample(ZSS_Sample* sample);
void ZSS_MixUpdateVoices();
// Converts the first BlockFrames values (2 x BlockFrames in stereo) of MixBuffer, each an exact
// sum, into the output.
void ZSS_MixConvert();
// The block's conversion of a stereo block as the voices accumulate it, packed: each pair is made
// exact as it is read, and written in the buffer's order or left first (LeftFirst), in one pass.
void ZSS_MixConvertPacked();
