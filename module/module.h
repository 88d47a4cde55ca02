// The in-memory module tree: module, patterns, instruments, samples.
#pragma once
#include <cstdint>
#include "core/text.h"

constexpr char ZSS_MODULE_MARK[4] = {'Z', 'T', 'R', 'M'};
constexpr char ZSS_FREED_MARK[4] = {'!', '?', '!', '?'};

constexpr uint16_t ZSS_MOD_PLAYING = 2;

constexpr uint32_t ZSS_MAX_PATTERNS = 256;  // including the extra empty pattern
constexpr uint32_t ZSS_MAX_INSTRUMENTS = 128;
constexpr uint32_t ZSS_MAX_SAMPLES = 16;  // slots in the instrument record
// Samples of one instrument: every number a key map entry can name. Those past the record's
// slots live in the instrument's MoreSamples.
constexpr uint32_t ZSS_MAX_INSTRUMENT_SAMPLES = 256;
constexpr uint32_t ZSS_MAX_ENVELOPE_POINTS = 12;
constexpr uint32_t ZSS_MAX_ORDERS = 256;

// Envelope flags
constexpr uint8_t ZSS_ENV_ON = 1;
constexpr uint8_t ZSS_ENV_SUSTAIN = 2;
constexpr uint8_t ZSS_ENV_LOOP = 4;

// Sample flags
constexpr uint8_t ZSS_SMP_16BIT = 4;
constexpr uint8_t ZSS_SMP_LOOP = 8;
constexpr uint8_t ZSS_SMP_PINGPONG = 16;

struct ZSS_Pattern {
    uint16_t RowCount;
    uint32_t DataSize;
    uint8_t* Data;
};

struct ZSS_EnvelopePoint {
    uint16_t Tick;
    uint16_t Value;
};

struct ZSS_Envelope {
    uint8_t Flags;
    uint8_t PointCount;
    uint8_t SustainPoint;
    uint8_t LoopStartPoint;
    uint8_t LoopEndPoint;
    ZSS_EnvelopePoint Points[ZSS_MAX_ENVELOPE_POINTS];
};

struct ZSS_Sample {
    char Name[22];
    uint32_t Length;  // bytes
    uint32_t LoopStart;
    uint32_t LoopEnd;
    uint8_t DefaultVolume;
    int8_t Finetune;
    uint8_t Flags;
    uint8_t DefaultPanning;
    int8_t RelativeNote;
    uint8_t* Data;
    uintptr_t DeviceData;  // owned by the output device; pointer-sized on a 64-bit host
};

struct ZSS_Instrument {
    char Name[32];
    uint8_t KeyMap[96];
    ZSS_Envelope VolumeEnvelope;
    ZSS_Envelope PanningEnvelope;
    uint8_t AutoVibratoType;
    uint8_t AutoVibratoSweep;
    uint8_t AutoVibratoDepth;
    uint8_t AutoVibratoRate;
    uint16_t Fadeout;
    uint16_t SampleCount;  // 0..ZSS_MAX_INSTRUMENT_SAMPLES
    ZSS_Sample* Samples[ZSS_MAX_SAMPLES];
    // Samples 16..SampleCount-1 when there are more than 16 (a block of SampleCount - 16
    // references owned by the module), else null. Read them through ZSS_InstrumentSample.
    ZSS_Sample** MoreSamples;
};

struct ZSS_Module {
    char Mark[4];
    ZSS_String<32> Name;
    uint16_t UseFlags;
    uint16_t Flags;
    uint16_t Format;
    uint16_t ChannelCount;
    uint16_t PatternCount;
    uint16_t InstrumentCount;
    uint16_t SongLength;
    uint16_t RestartPosition;
    uint8_t Orders[ZSS_MAX_ORDERS];
    ZSS_Pattern* Patterns[ZSS_MAX_PATTERNS];
    uint8_t DefaultTempo;
    uint8_t DefaultBpm;
    ZSS_Instrument* Instruments[ZSS_MAX_INSTRUMENTS];
    ZSS_String<20> Tracker;  // the file's tracker field, as it holds it
    uint16_t Version;        // the file's format version (0x0104: 1.04)
};

// Sample `index` of the instrument (the number a key map entry names), or null past its samples.
inline ZSS_Sample* ZSS_InstrumentSample(const ZSS_Instrument* ins, uint32_t index) {
    if (index >= ins->SampleCount) return nullptr;
    if (index < ZSS_MAX_SAMPLES) return ins->Samples[index];
    return ins->MoreSamples != nullptr ? ins->MoreSamples[index - ZSS_MAX_SAMPLES] : nullptr;
}

// True when the record carries the mark of a completely loaded module.
inline bool ZSS_IsModule(const ZSS_Module* module) {
    return module != nullptr && module->Mark[0] == 'Z' && module->Mark[1] == 'T' &&
           module->Mark[2] == 'R' && module->Mark[3] == 'M';
}
