// The voice layer's operations: notes to periods to rates, volumes, panning, note start and
// release, and clearing the table. Every write to a voice record from the player goes through here.
#include <cstring>

#include "core/engine.h"
#include "core/device.h"
#include "core/pattern_commands.h"
#include "core/rules.h"
#include "core/voice.h"
#include "core/voice_access.h"
#include "player/player.h"


static bool OutputLive() {
    return ZSS_Devices().Selected && ZSS_Devices().OutputRunning;
}

uint32_t ZSS_GetVoicePeriod(uint32_t voice) {
    const ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr || !OutputLive()) return 0;
    return v->Period;
}

void ZSS_SetVoicePeriod(uint32_t voice, uint16_t period) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr || !OutputLive() || v->Sample == nullptr) return;
    v->Period = period;
    ZSS_SetVoiceFlags(*v, ZSS_VF_FREQUENCY);
}

uint32_t ZSS_NoteToPeriodWithFinetune(const ZSS_Sample* sample, uint32_t note, int32_t finetune) {
    if (sample == nullptr || note > ZSS_HighestStartedNote()) return 0;
    int32_t n = static_cast<int32_t>(note) - 1 + sample->RelativeNote;
    if (ZSS_Follows(ZSS_FT2_AMIGA_PERIODS)) {
        // FT2 starts no note outside its ten octaves (its Amiga table; ft2_rules_test AMIGA_PERIODS).
        if (!ZSS_InFt2NoteRange(n)) return 0;
        return ZSS_AmigaPeriod(static_cast<uint32_t>(16 * n + (finetune >> 3) + 16));
    }
    // FT2's table has 16 steps a semitone: the finetune counts in whole eighths, rounded down
    // (ft2_rules_test FINETUNE_STEPS).
    int32_t period = ZSS_Follows(ZSS_FT2_FINETUNE_STEPS) ? 7680 - 64 * n - 4 * (finetune >> 3) : 7680 - 64 * n - finetune / 2;
    return static_cast<uint32_t>(period);
}

uint32_t ZSS_NoteToPeriod(const ZSS_Sample* sample, uint32_t note) {
    return sample == nullptr ? 0 : ZSS_NoteToPeriodWithFinetune(sample, note, sample->Finetune);
}

uint32_t ZSS_VoiceNoteToPeriod(uint32_t voice, uint32_t note) {
    const ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return 0;
    return ZSS_NoteToPeriod(v->Sample, note);
}

uint32_t ZSS_PeriodRate(uint32_t period) {
    if (ZSS_Follows(ZSS_FT2_AMIGA_PERIODS)) {
        // FT2's Amiga rate: 8363 Hz at C-4's period 1712 (ft2_rules_test AMIGA_PERIODS).
        return period == 0 ? 0 : 8363u * 1712u / period;
    }
    uint32_t octave = period / 768;
    // Every entry is below 2^20, so twenty octaves down nothing is left; this also keeps the
    // shift count in range for periods that wrapped below 0.
    return octave >= 20 ? 0 : ZSS_FrequencyTable[period % 768] >> octave;
}

uint32_t ZSS_PeriodToFrequency(uint32_t voice, uint32_t period) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return 0;
    v->Frequency = ZSS_PeriodRate(period);
    return v->Frequency;
}

uint32_t ZSS_GetGlobalVolume() {
    return ZSS_LoadShared(ZSS_Voices().GlobalVolume);
}

bool ZSS_SetGlobalVolume(uint32_t volume) {
    ZSS_StoreShared(ZSS_Voices().GlobalVolume, volume > 128 ? 128 : volume);
    for (uint32_t i = 0, n = ZSS_WalkedVoiceCount(); i < n; ++i) ZSS_SetVoiceFlags(ZSS_Voices().Table[i], ZSS_VF_VOLUME);
    return true;
}

bool ZSS_SetVoiceVolume(uint32_t voice, uint8_t volume) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return false;
    v->Volume = volume > 64 ? 64 : volume;
    ZSS_SetVoiceFlags(*v, ZSS_VF_VOLUME);
    return true;
}

uint32_t ZSS_GetVoiceVolume(uint32_t voice) {
    const ZSS_Voice* v = ZSS_VoiceAt(voice);
    return v == nullptr ? 0 : v->Volume;
}

void ZSS_SetVoicePanning(uint32_t voice, uint8_t panning) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return;
    v->Panning = panning;
    ZSS_SetVoiceFlags(*v, ZSS_VF_PANNING);
}

uint32_t ZSS_GetVoicePanning(uint32_t voice) {
    const ZSS_Voice* v = ZSS_VoiceAt(voice);
    return v == nullptr ? 0 : v->Panning;
}

void ZSS_ResetVoiceEnvelopes(uint32_t voice) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return;
    v->FadeoutVolume = 32768;
    v->EnvelopeVolume = 64;
    v->VolumeEnvelopePoint = 0;
    v->VolumeEnvelopeTick = 0;
    v->EnvelopePanning = 32;
    v->PanningEnvelopePoint = 0;
    v->PanningEnvelopeTick = 0;
    v->AutoVibratoOffset = 0;
    v->AutoVibratoPosition = 0;
    v->AutoVibratoSweepCount = 0;
    v->EnvelopeTicksOwed = 0;
    ZSS_ClearVoiceFlags(*v, ZSS_VF_RELEASED);
    ZSS_SetVoiceFlags(*v, ZSS_VF_VOLUME);
}

// The instrument `number` (1-based) of the module being played, or null.
static ZSS_Instrument* PlayedInstrument(uint32_t number) {
    const ZSS_Module* m = ZSS_Player().Module;
    if (!ZSS_IsModule(m) || number == 0 || number > m->InstrumentCount || number > ZSS_MAX_INSTRUMENTS)
        return nullptr;
    return m->Instruments[number - 1];
}

bool ZSS_InstrumentMissing(uint16_t instrument) { return instrument != 0 && PlayedInstrument(instrument) == nullptr; }

const ZSS_Sample* ZSS_NoteSample(uint16_t instrument, uint16_t note) {
    const ZSS_Instrument* ins = PlayedInstrument(instrument);
    if (ins == nullptr || note == note::None || note > note::B7) return nullptr;
    return ZSS_InstrumentSample(ins, ins->KeyMap[note - 1]);
}

void ZSS_SetVoiceInstrument(uint32_t voice, uint16_t instrument) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    ZSS_Instrument* ins = PlayedInstrument(instrument);
    if (v == nullptr || ins == nullptr) return;
    ZSS_CatchUpEnvelopes(*v);
    ZSS_StoreShared(v->Instrument, ins);
}

bool ZSS_StartVoiceNote(uint32_t voice, uint16_t instrument, uint16_t note) {
    if (!OutputLive()) return false;
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    ZSS_Instrument* ins = PlayedInstrument(instrument);
    // Note 0 is no note and would index the key map before its start.
    if (v == nullptr || note == note::None || note > ZSS_HighestStartedNote()) return false;
    if (ins == nullptr) {
        // FT2 starts an empty instrument instead, which silences the voice (milkytracker_theday,
        // order 25 row 6; ft2_rules_test MISSING_INSTRUMENT_CUTS).
        if (ZSS_Follows(ZSS_FT2_MISSING_INSTRUMENT_CUTS)) ZSS_SetVoiceFlags(*v, ZSS_VF_STOP);
        return false;
    }

    // The sounding note is cut even when nothing new can start.
    ZSS_SetVoiceFlags(*v, ZSS_VF_STOP);
    ZSS_Sample* s = ZSS_InstrumentSample(ins, ins->KeyMap[note - 1]);
    if (s == nullptr || s->Length == 0) return false;

    v->Sample = s;
    ZSS_CatchUpEnvelopes(*v);
    ZSS_StoreShared(v->Instrument, ins);
    v->StartOffset = 0;
    uint32_t period = ZSS_NoteToPeriod(s, note);
    // FT2 sets no period for a note one below its table: the voice plays on at its own
    // (ft2_rules_test NOTE_RANGE).
    if (ZSS_Follows(ZSS_FT2_NOTE_RANGE) && ZSS_Ft2NoteKeepsPeriod(static_cast<int32_t>(note) - 1 + s->RelativeNote))
        period = v->Period;
    if (period == 0) return false;
    ZSS_SetVoicePeriod(voice, static_cast<uint16_t>(period));
    ZSS_SetVoiceFlags(*v, ZSS_VF_ACTIVE | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING);
    return true;
}

void ZSS_KeyOffVoice(uint32_t voice) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr || v->Instrument == nullptr) return;
    // Without a volume envelope there is nothing to fade along, so the note ends at once. FT2
    // only silences it (the player sets its volume to 0), so that a later volume is heard again
    // (FT2's recording in openmpt-test_keyoff+instr; ft2_rules_test KEY_OFF_SILENCES).
    // The envelopes owe their ticks under the hold the key still kept.
    ZSS_CatchUpEnvelopes(*v);
    if ((v->Instrument->VolumeEnvelope.Flags & ZSS_ENV_ON) || ZSS_Follows(ZSS_FT2_KEY_OFF_SILENCES))
        ZSS_SetVoiceFlags(*v, ZSS_VF_RELEASED);
    else
        ZSS_SetVoiceFlags(*v, ZSS_VF_STOP);
}

void ZSS_SetVoiceSampleOffset(uint32_t voice, uint32_t offset) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr) return;
    v->StartOffset = offset;
    ZSS_SetVoiceFlags(*v, ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME);
}

void ZSS_RestartVoiceSample(uint32_t voice) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr || v->Sample == nullptr) return;
    v->StartOffset = 0;
    ZSS_SetVoiceFlags(*v, ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME);
}

void ZSS_ClearVoices() {
    if (ZSS_Voices().Table != nullptr) std::memset(ZSS_Voices().Table, 0, sizeof(ZSS_Voice) * ZSS_MAX_VOICES);
}
