// A row's first tick: cells into note starts, volume, panning and first-tick handlers; and the
// other ticks' handlers.
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

constexpr uint16_t kNoteDelay = 49;
constexpr uint16_t kTonePortamento = 3;
constexpr uint16_t kTonePortaVolumeSlide = 5;
constexpr uint8_t kVolumeVibrato = 6;
constexpr uint16_t kVolumeTonePortamento = 10;
constexpr uint16_t kLastNote = 96;
constexpr uint16_t kKeyOff = 97;
constexpr uint16_t kKeyOffEffect = 20;  // Kxx
constexpr uint8_t kKeepsWave = 4;       // E4x: bit 2 keeps the wave across notes
constexpr uint8_t kFirstSetVolume = 0x10;
constexpr uint8_t kLastSetVolume = 0x50;

static const ZSS_Sample* VoiceSample(uint16_t voice) {
    if (ZSS_VoiceTable == nullptr || voice >= ZSS_MAX_VOICES) return nullptr;
    return ZSS_VoiceTable[voice].Sample;
}

// FT2: an instrument number without a note becomes the channel's instrument and restarts the
// envelopes of the sample playing, whose volume and panning come back as under the system's rules.
static void InstrumentAlone() {
    ZSS_PlayerState* s = PlayerState;
    ZSS_CurrentChannelRecord().Instrument = static_cast<uint8_t>(s->CellInstrument);
    ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
    ZSS_RestartWaves();
}

void ZSS_RestartWaves() {
    if (!ZSS_Follows(ZSS_FT2_VIBRATO)) return;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (!(ch.VibratoControl & kKeepsWave)) ch.VibratoPosition = 0;
}

// Volume-column commands whose first tick only keeps their step for the later ticks: the slides.
static bool OnlyKeepsItsStep(uint16_t command) {
    return command == 1 || command == 2 || command == 8 || command == 9;
}

static void ProcessChannel(uint16_t c, const ZSS_Cell& cell) {
    ZSS_PlayerState* s = PlayerState;
    ZSS_PlayerChannel& ch = s->Channels[c];
    s->CurrentChannel = c;
    s->CellNote = cell.Note;
    ch.RowNote = cell.Note;
    // FT2 reads an instrument number past its 128 instruments as none.
    uint8_t instrument = cell.Instrument;
    if (instrument > ZSS_MAX_INSTRUMENTS && ZSS_Follows(ZSS_FT2_MISSING_INSTRUMENT_CUTS)) instrument = 0;
    s->CellInstrument = instrument;
    ch.RowInstrument = instrument;
    s->CellVolume = cell.Volume;
    ch.RowVolume = cell.Volume;
    s->CellEffect = cell.Effect;
    s->CellEffectParam = cell.Param;
    if (s->CellEffect == 0 && s->CellEffectParam == 0) s->CellEffect = ZSS_NO_EFFECT;

    s->CellVolumeCommand = ZSS_NO_VOLUME_COMMAND;
    if (s->CellVolume > kLastSetVolume) {
        s->CellVolumeCommand = s->CellVolume >= 0x60 ? static_cast<uint16_t>(s->CellVolume / 16 - 5) : 0;
        s->CellVolumeParam = s->CellVolume % 16;
        s->CellVolume = 0;
    } else if (s->CellVolume < kFirstSetVolume) {
        // Bytes below 0x10 mean nothing in the format; they would give a negative volume.
        s->CellVolume = 0;
    }

    // A change of effect, or the end of the volume column's vibrato, returns the voice to the
    // base period first.
    bool vibratoEnds = ch.VolumeCommand == kVolumeVibrato && s->CellVolumeCommand != kVolumeVibrato;
    if ((s->CellEffect != ch.Effect || vibratoEnds) && ZSS_GetVoicePeriod(c) != ch.Period) ZSS_SetVoicePeriod(c, ch.Period);

    if (s->CellEffect != kNoteDelay && s->CellNote != 0)
        ZSS_TriggerNote();
    else if (s->CellEffect != kNoteDelay && s->CellInstrument != 0 && ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS) &&
             !(s->CellEffect == kKeyOffEffect && s->CellEffectParam == 0))
        InstrumentAlone();  // K00 with an instrument number only brings the volume back, as a key off

    // FT2 leaves the first tick of a row with ED1..EDF to the delayed note: its volume column
    // acts there, on the delayed tick, apart from the slides, which step on every later tick.
    bool delayedRow = s->CellEffect == kNoteDelay && s->CellEffectParam != 0 && ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW);
    const ZSS_Sample* sample = VoiceSample(c);
    if (!delayedRow) {
        if (s->CellVolume != 0)
            ch.Volume = static_cast<int16_t>(s->CellVolume - 16);
        else if (s->CellInstrument != 0 && sample != nullptr)
            ch.Volume = sample->DefaultVolume;
        ZSS_SetVoiceVolume(c, static_cast<uint8_t>(ch.Volume));

        if (s->CellInstrument != 0) {
            if (sample != nullptr) ch.Panning = sample->DefaultPanning;
            ZSS_SetVoicePanning(c, ch.Panning);
        }
    }

    if (s->CellVolumeCommand < ZSS_VOLUME_COMMAND_COUNT && (!delayedRow || OnlyKeepsItsStep(s->CellVolumeCommand)))
        ZSS_VolumeCommandTable[s->CellVolumeCommand].FirstTick(s->CellVolumeParam);
    if (s->CellEffect < ZSS_EFFECT_COUNT) ZSS_EffectTable[s->CellEffect].FirstTick(s->CellEffectParam);

    ZSS_StoreShared(ch.Effect, s->CellEffect);
    ZSS_StoreShared(ch.VolumeCommand, s->CellVolumeCommand);
}

void ZSS_ProcessRow() {
    ZSS_PlayerState* s = PlayerState;
    uint16_t channels = ZSS_PlayedChannels();
    // Row is at least 1 here; a row past the buffer (never reached by the order walk) plays empty.
    uint16_t row = static_cast<uint16_t>(s->Row - 1);
    static constexpr ZSS_Cell kEmpty{};
    for (uint16_t c = 0; c < channels; ++c)
        ProcessChannel(c, row < ZSS_ROWBUFFER_ROWS && row < s->PatternRows ? RowBuffer[row][c] : kEmpty);
}

void ZSS_ProcessEffectTicks() {
    ZSS_PlayerState* s = PlayerState;
    uint16_t channels = ZSS_PlayedChannels();
    s->RowTick = static_cast<uint8_t>(s->RowTick + 1);
    // Every channel's volume column moves before any main effect of the tick.
    for (uint16_t c = 0; c < channels; ++c) {
        s->CurrentChannel = c;
        uint8_t command = s->Channels[c].VolumeCommand;
        if (command < ZSS_VOLUME_COMMAND_COUNT) ZSS_VolumeCommandTable[command].OtherTicks();
    }
    for (uint16_t c = 0; c < channels; ++c) {
        s->CurrentChannel = c;
        uint8_t effect = s->Channels[c].Effect;
        if (effect < ZSS_EFFECT_COUNT) ZSS_EffectTable[effect].OtherTicks();
    }
}

void ZSS_TriggerNote() {
    ZSS_PlayerState* s = PlayerState;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (s->CellInstrument != 0) ch.Instrument = static_cast<uint8_t>(s->CellInstrument);
    ZSS_StoreShared(ch.Note, s->CellNote);
    if (s->CellNote <= kLastNote) {
        // FT2 restarts the envelopes only for a note with an instrument number.
        if (s->CellInstrument != 0 || !ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS)) ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
        if (s->CellInstrument != 0) ZSS_RestartWaves();
        // Every tone portamento, 5xy too as in FT2, slides to the note instead of starting it.
        bool slides = s->CellEffect == kTonePortamento || s->CellEffect == kTonePortaVolumeSlide ||
                      s->CellVolumeCommand == kVolumeTonePortamento;
        if (!slides) ZSS_StartChannelNote();
    } else if (s->CellNote == kKeyOff) {
        // With an instrument number too, FT2 restarts nothing: the note fades (FT2's recordings in
        // openmpt-test_NoteOff2 and openmpt-test_keyoff+instr).
        ZSS_KeyOffChannel();
    }
}

void ZSS_KeyOffChannel() {
    uint16_t c = PlayerState->CurrentChannel;
    ZSS_KeyOffVoice(c);
    if (!ZSS_Follows(ZSS_FT2_KEY_OFF_SILENCES)) return;
    // FT2: without a volume envelope the key off sets the channel's volume to 0.
    const ZSS_Instrument* ins = ZSS_VoiceTable != nullptr && c < ZSS_MAX_VOICES ? ZSS_VoiceTable[c].Instrument : nullptr;
    if (ins != nullptr && (ins->VolumeEnvelope.Flags & ZSS_ENV_ON)) return;
    ZSS_CurrentChannelRecord().Volume = 0;
    ZSS_SetVoiceVolume(c, 0);
}

void ZSS_StartChannelNote() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint16_t c = PlayerState->CurrentChannel;
    ZSS_StartVoiceNote(c, ch.Instrument, ch.Note);
    ch.Period = static_cast<uint16_t>(ZSS_GetVoicePeriod(c));
    const ZSS_Sample* sample = VoiceSample(c);
    ch.Finetune = sample != nullptr ? sample->Finetune : 0;
    ZSS_TremoloNoteStarted();
}
