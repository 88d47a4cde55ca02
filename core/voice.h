// The voice record shared by the voice layer and the devices, and the voice layer's operations.
#pragma once
#include <cstdint>
#include "core/shared_field.h"
#include "module/module.h"

constexpr uint32_t ZSS_MAX_VOICES = 32;

constexpr uint32_t ZSS_VF_ACTIVE = 1;
constexpr uint32_t ZSS_VF_STOP = 2;
constexpr uint32_t ZSS_VF_START = 4;
constexpr uint32_t ZSS_VF_VOLUME = 8;
constexpr uint32_t ZSS_VF_FREQUENCY = 16;
constexpr uint32_t ZSS_VF_PANNING = 32;
constexpr uint32_t ZSS_VF_RELEASED = 64;

struct ZSS_Voice {
    uint32_t Flags;
    uint32_t Frequency;
    uint32_t Period;
    ZSS_Sample* Sample;
    ZSS_Instrument* Instrument;
    uint32_t StartOffset;  // sample points
    uint8_t Volume;
    uint8_t FinalVolume;
    uint8_t Mute;
    uint8_t Panning;
    uint8_t FinalPanning;
    uint16_t FadeoutVolume;
    uint8_t EnvelopeVolume;
    uint8_t VolumeEnvelopePoint;
    uint16_t VolumeEnvelopeTick;
    uint8_t EnvelopePanning;
    uint8_t PanningEnvelopePoint;
    uint16_t PanningEnvelopeTick;
    uint8_t AutoVibratoPosition;
    uint8_t AutoVibratoSweepCount;
    int16_t AutoVibratoOffset;
    // While levels are deferred (a seek's pass): the ticks the envelopes have still to step,
    // walked at once before anything reads or changes where they stand.
    uint32_t EnvelopeTicksOwed;
};

// Flags change only on the periodic path, so its own plain read cannot race; the store is shared
// with the display.
inline void ZSS_SetVoiceFlags(ZSS_Voice& v, uint32_t bits) { ZSS_StoreShared(v.Flags, v.Flags | bits); }
inline void ZSS_ClearVoiceFlags(ZSS_Voice& v, uint32_t bits) { ZSS_StoreShared(v.Flags, v.Flags & ~bits); }

extern const uint32_t ZSS_FrequencyTable[768];

// Voice layer operations. Voice numbers 0..31; larger numbers do nothing.
uint32_t ZSS_GetVoicePeriod(uint32_t voice);
void ZSS_SetVoicePeriod(uint32_t voice, uint16_t period);
uint32_t ZSS_NoteToPeriod(const ZSS_Sample* sample, uint32_t note);
// The period of a note of the sample played with another finetune (effect E5x).
uint32_t ZSS_NoteToPeriodWithFinetune(const ZSS_Sample* sample, uint32_t note, int32_t finetune);
// FT2's Amiga periods (amiga_periods.cpp): entry 16 x (note - 1 + relative note) + finetune / 8 + 16.
constexpr uint32_t ZSS_AMIGA_PERIOD_COUNT = 1936;
uint16_t ZSS_AmigaPeriod(uint32_t index);
uint16_t ZSS_AmigaSemitonePeriod(uint32_t period, uint32_t semitones, int32_t finetune);
uint32_t ZSS_VoiceNoteToPeriod(uint32_t voice, uint32_t note);
uint32_t ZSS_PeriodToFrequency(uint32_t voice, uint32_t period);
// The rate a period plays at, under the rules in force.
uint32_t ZSS_PeriodRate(uint32_t period);
uint32_t ZSS_GetGlobalVolume();
bool ZSS_SetGlobalVolume(uint32_t volume);
bool ZSS_SetVoiceVolume(uint32_t voice, uint8_t volume);
uint32_t ZSS_GetVoiceVolume(uint32_t voice);
void ZSS_SetVoicePanning(uint32_t voice, uint8_t panning);
uint32_t ZSS_GetVoicePanning(uint32_t voice);
void ZSS_ResetVoiceEnvelopes(uint32_t voice);
bool ZSS_StartVoiceNote(uint32_t voice, uint16_t instrument, uint16_t note);
// The sample instrument `instrument` (1-based) maps `note` to, or null.
const ZSS_Sample* ZSS_NoteSample(uint16_t instrument, uint16_t note);
// Whether instrument number `instrument` (1-based, not 0) names no instrument of the module played.
bool ZSS_InstrumentMissing(uint16_t instrument);
// The voice goes on with its sample under instrument `instrument`'s envelopes and fade-out.
void ZSS_SetVoiceInstrument(uint32_t voice, uint16_t instrument);
// Whether a note on FT2's tables, note - 1 + the sample's relative note, lies in their ten octaves.
inline bool ZSS_InFt2NoteRange(int32_t realNote) { return realNote >= 0 && realNote <= 118; }
// Whether FT2 starts such a note at the period the channel had: its note byte plus relative note
// is 0, which passes FT2's range check but names no note of its period table.
inline bool ZSS_Ft2NoteKeepsPeriod(int32_t realNote) { return realNote == -1; }
void ZSS_KeyOffVoice(uint32_t voice);
void ZSS_SetVoiceSampleOffset(uint32_t voice, uint32_t offset);
// Starts the voice's sample again from its start, also after the sample has run out.
void ZSS_RestartVoiceSample(uint32_t voice);
void ZSS_UpdateEnvelopes();
// Steps the voice's envelopes by the ticks they owe (EnvelopeTicksOwed), as each tick would have.
void ZSS_CatchUpEnvelopes(ZSS_Voice& v);
// Moves the voice's envelopes to a tick position (effect Lxx); in envelopes.cpp.
void ZSS_SetVoiceEnvelopePosition(uint32_t voice, uint16_t position);
void ZSS_UpdateVoices();
// Ends the deferral of levels (ZSS_VoiceRecord::LevelsDeferred): the final volumes and pannings
// whose flags are set, as the calls passed meanwhile would have left them.
void ZSS_SettleVoiceLevels();
// Empties every voice record, so that nothing names the samples and instruments of a module
// about to be freed.
void ZSS_ClearVoices();
