// A row's first tick: cells into note starts, volume, panning and first-tick handlers; and the
// other ticks' handlers.
#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/effect_handlers.h"
#include "player/player_internal.h"

// FT2: an instrument number without a note becomes the channel's instrument and restarts the
// envelopes of the sample playing, whose volume and panning come back as under the system's rules
// (libxmp-test_ft2_envelope_reset, openmpt-test_Porta-Pickup; ft2_rules_test INSTRUMENT_RESETS).
static void InstrumentAlone() {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_CurrentChannelRecord().Instrument = static_cast<uint8_t>(s->CellInstrument);
    ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
    ZSS_RestartWaves();
}

// FT2: the vibrato's wave restarts with the envelopes, unless E4x keeps it (ft2_rules_test VIBRATO),
// and the tremor's count starts again (ft2_rules_test INSTRUMENT_RESETS_TREMOR).
void ZSS_RestartWaves() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS_TREMOR)) ch.TremorPosition = 0;
    if (!ZSS_Follows(ZSS_FT2_VIBRATO)) return;
    if (!(ch.VibratoControl & fx::kWaveKeepsPosition)) ch.VibratoPosition = 0;
}

// Volume-column commands whose first tick only keeps their step for the later ticks: the slides.
static bool OnlyKeepsItsStep(uint16_t command) {
    return command == vol::SlideDown || command == vol::SlideUp || command == vol::PanningSlideLeft ||
           command == vol::PanningSlideRight;
}

static bool IsVibrato(uint16_t effect) { return effect == fx::Vibrato || effect == fx::VibratoVolumeSlide; }

static void ProcessChannel(uint16_t c, const ZSS_Cell& cell) {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = s->Channels[c];
    s->CurrentChannel = c;
    s->CellNote = cell.Note;
    ch.RowNote = cell.Note;
    // FT2 reads an instrument number past its 128 instruments as none (ft2_rules_test
    // MISSING_INSTRUMENT_CUTS: an instrument number past 128 is none).
    uint8_t instrument = cell.Instrument;
    if (instrument > ZSS_MAX_INSTRUMENTS && ZSS_Follows(ZSS_FT2_MISSING_INSTRUMENT_CUTS)) instrument = 0;
    s->CellInstrument = instrument;
    ch.RowInstrument = instrument;
    s->CellVolume = cell.Volume;
    ch.RowVolume = cell.Volume;
    // The tests below read the cell's bytes, not the state's fields just stored: a wide load of
    // two narrow stores would wait for them to reach the cache.
    const bool noArpeggio = cell.Effect == fx::Arpeggio && cell.Param == 0;
    const bool keyOffNow = cell.Effect == fx::KeyOff && cell.Param == 0;
    s->CellEffect = noArpeggio ? uint16_t{fx::None} : cell.Effect;
    s->CellEffectParam = cell.Param;

    s->CellVolumeCommand = vol::NoCommand;
    if (s->CellVolume > vol::SetVolumeLast) {
        s->CellVolumeCommand = vol::CommandOf(cell.Volume);
        s->CellVolumeParam = s->CellVolume % 16;
        s->CellVolume = 0;
    } else if (s->CellVolume < vol::SetVolumeFirst) {
        // Bytes below 0x10 mean nothing in the format; they would give a negative volume.
        s->CellVolume = 0;
    }

    // A change of effect, or the end of the volume column's vibrato, returns the voice to the
    // base period first; FT2 keeps the vibrato's offset from 4xy to 6xy and back, 6xy going on
    // with the vibrato (FT2's replayer, libopenmpt alike; ft2_rules_test VIBRATO), and under
    // ZSS_FT2_ROW_KEEPS_PITCH_OFFSET sets it back only after an arpeggio or an ending 4xy/6xy.
    bool backToBase;
    if (ZSS_Follows(ZSS_FT2_ROW_KEEPS_PITCH_OFFSET)) {
        backToBase = ch.Effect == fx::Arpeggio || (IsVibrato(ch.Effect) && !IsVibrato(s->CellEffect));
    } else {
        bool vibratoEnds = ch.VolumeCommand == vol::Vibrato && s->CellVolumeCommand != vol::Vibrato;
        bool vibratoGoesOn = ZSS_Follows(ZSS_FT2_VIBRATO) && IsVibrato(s->CellEffect) && IsVibrato(ch.Effect);
        backToBase = (s->CellEffect != ch.Effect && !vibratoGoesOn) || vibratoEnds;
    }
    if (backToBase && ZSS_GetVoicePeriod(c) != ch.Period) ZSS_SetVoicePeriod(c, ch.Period);

    // K00 plays as a key off in the note's place, with the row's instrument number as a key off
    // has it; beside the volume column's tone portamento it does nothing at all. FT2's replayer
    // (libxmp-test_ft2_k00_is_note_off, whose paired channels write these rows as key offs; the
    // player test KeyOffAtOnceTakesTheNotesPlace).
    if (keyOffNow) {
        if (s->CellVolumeCommand != vol::TonePorta) s->CellNote = note::KeyOff;
        s->CellEffect = fx::None;
    }

    const ZSS_Sample* ignoredNoteSample = ZSS_DropNoteOutOfFt2Range();
    // FT2 plays a row with ED0 as one without note delay (ft2_rules_test ED0_IS_NO_DELAY).
    const bool noteDelay = s->CellEffect == fx::NoteDelay && (cell.Param != 0 || !ZSS_Follows(ZSS_FT2_ED0_IS_NO_DELAY));
    if (!noteDelay && s->CellNote != note::None)
        ZSS_TriggerNote();
    else if (!noteDelay && s->CellInstrument != 0 && ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS))
        InstrumentAlone();

    // FT2 leaves the first tick of a row with ED1..EDF to the delayed note: its volume column
    // acts there, on the delayed tick, apart from the slides, which step on every later tick
    // (libxmp-test_ft2_delay_volume_column, xmplayer-test_vol_EDx; ft2_rules_test NOTE_DELAY_ROW).
    bool delayedRow = s->CellEffect == fx::NoteDelay && s->CellEffectParam != 0 && ZSS_Follows(ZSS_FT2_NOTE_DELAY_ROW);
    const ZSS_Sample* sample = ZSS_DefaultsSample(c);
    // FT2 takes the instrument of an ignored note and its fade-out, while the voice plays on and
    // the volume and panning stay the last started sample's, or a missing instrument's stand-in's
    // (libxmp-test_ft2_note_range_instrument_fade, libxm-test_trigger-types-invalid).
    if (ignoredNoteSample != nullptr && !delayedRow) ZSS_SetVoiceInstrument(c, s->CellInstrument);
    if (!delayedRow) {
        if (s->CellVolume != 0)
            ch.Volume = static_cast<int16_t>(s->CellVolume - vol::SetVolumeFirst);
        else if (s->CellInstrument != 0 && sample != nullptr)
            ch.Volume = sample->DefaultVolume;
        // Only a volume byte or an instrument number ends a tremor's silence (ZSS_TremorTicks).
        if (s->CellVolume != 0 || s->CellInstrument != 0) ch.TremorMuted = 0;
        ZSS_SetVoiceVolume(c, ch.TremorMuted ? uint8_t{0} : static_cast<uint8_t>(ch.Volume));

        if (s->CellInstrument != 0 && sample != &ZSS_MissingInstrumentSample) {
            if (sample != nullptr) ch.Panning = sample->DefaultPanning;
            ZSS_SetVoicePanning(c, ch.Panning);
        }
    }

    ZSS_LaterTickMemory& before = ch.MemoryBeforeRow;
    before.ColumnVibratoDepth = ch.VibratoDepth;
    if (s->CellVolumeCommand < vol::Count && (!delayedRow || OnlyKeepsItsStep(s->CellVolumeCommand)))
        ZSS_VolumeCommandTable[s->CellVolumeCommand].FirstTick(s->CellVolumeParam);
    before = {ch.PortaUpSpeed, ch.PortaDownSpeed, ch.VibratoSpeed, ch.VibratoDepth,
              ch.TremoloSpeed, ch.TremoloDepth, ch.VolumeSlide, before.ColumnVibratoDepth};
    if (s->CellEffect < fx::Count) ZSS_EffectTable[s->CellEffect].FirstTick(s->CellEffectParam);

    ZSS_StoreShared(ch.Effect, s->CellEffect);
    ZSS_StoreShared(ch.VolumeCommand, s->CellVolumeCommand);
}

// FT2 writes the memory of the effects that act on a row's later ticks only there, so that a row
// without later ticks (speed 1, no pattern delay) leaves it as it was; the volume column's
// vibrato speed (Ax) is written on the first tick and stays (ft2_rules_test MEMORY_ON_LATER_TICKS).
static void ForgetLaterTickMemory(ZSS_PlayerChannel& ch) {
    const ZSS_LaterTickMemory& before = ch.MemoryBeforeRow;
    switch (ch.Effect) {
    case fx::PortaUp: ch.PortaUpSpeed = before.PortaUpSpeed; break;
    case fx::PortaDown: ch.PortaDownSpeed = before.PortaDownSpeed; break;
    case fx::Vibrato:
        ch.VibratoSpeed = before.VibratoSpeed;
        ch.VibratoDepth = before.VibratoDepth;
        break;
    case fx::Tremolo:
        ch.TremoloSpeed = before.TremoloSpeed;
        ch.TremoloDepth = before.TremoloDepth;
        break;
    case fx::TonePortaVolumeSlide:
    case fx::VibratoVolumeSlide:
    case fx::VolumeSlide: ch.VolumeSlide = before.VolumeSlide; break;
    default: break;
    }
    if (ch.VolumeCommand == vol::Vibrato) ch.VibratoDepth = before.ColumnVibratoDepth;
}

// The commands that steer the song's course: they write only its walk (orders, rows, ticks,
// timing) and read nothing but that walk and the channel's loop row and count, which only they
// write; none acts on later ticks.
static bool SteersTheCourse(uint8_t effect) {
    return effect == fx::PositionJump || effect == fx::PatternBreak || effect == fx::SetSpeed ||
           effect == fx::PatternLoop || effect == fx::PatternDelay;
}

void ZSS_ProcessRow() {
    ZSS_PlayerState* s = ZSS_Player().State;
    uint16_t channels = ZSS_PlayedChannels();
    // Row is at least 1 here; a row past the buffer (never reached by the order walk) plays empty.
    uint16_t row = static_cast<uint16_t>(s->Row - 1);
    static constexpr ZSS_Cell kEmpty[ZSS_ROWBUFFER_CHANNELS]{};
    const ZSS_Cell* cells = row < ZSS_ROWBUFFER_ROWS && row < s->PatternRows ? ZSS_DecodedRow(row) : kEmpty;
    if (ZSS_Player().CourseOnly) {
        // The song's course alone: notes, instruments, volumes and every other command are left.
        for (uint16_t c = 0; c < channels; ++c) {
            if (!SteersTheCourse(cells[c].Effect)) continue;
            s->CurrentChannel = c;
            ZSS_EffectTable[cells[c].Effect].FirstTick(cells[c].Param);
        }
        return;
    }
    for (uint16_t c = 0; c < channels; ++c) ProcessChannel(c, cells[c]);
    if (s->Speed <= 1 && s->PatternDelay == 0 && ZSS_Follows(ZSS_FT2_MEMORY_ON_LATER_TICKS))
        for (uint16_t c = 0; c < channels; ++c) ForgetLaterTickMemory(s->Channels[c]);
}

void ZSS_ProcessEffectTicks() {
    ZSS_PlayerState* s = ZSS_Player().State;
    uint16_t channels = ZSS_PlayedChannels();
    s->RowTick = static_cast<uint8_t>(s->RowTick + 1);
    // No command that steers the course acts after its row's first tick.
    if (ZSS_Player().CourseOnly) return;
    // Every channel's volume column moves before any main effect of the tick.
    for (uint16_t c = 0; c < channels; ++c) {
        s->CurrentChannel = c;
        uint8_t command = s->Channels[c].VolumeCommand;
        if (command < vol::Count) ZSS_VolumeCommandTable[command].OtherTicks();
    }
    for (uint16_t c = 0; c < channels; ++c) {
        s->CurrentChannel = c;
        uint8_t effect = s->Channels[c].Effect;
        if (effect < fx::Count) ZSS_EffectTable[effect].OtherTicks();
    }
}

// Whether the cell's note is a tone portamento's target, 5xy's and the volume column's too.
static bool CellSlides(const ZSS_PlayerState* s) {
    return s->CellEffect == fx::TonePorta || s->CellEffect == fx::TonePortaVolumeSlide || s->CellVolumeCommand == vol::TonePorta;
}

// FT2 ignores a note out of its range, before anything reads it: the cell keeps only its
// instrument number (openmpt-test_NoteLimit; ft2_rules_test NOTE_RANGE). A note one below the
// range starts, at the channel's period, but is no portamento's target. Returns the sample the
// note would have played when the cell's instrument number goes on alone, else null.
const ZSS_Sample* ZSS_DropNoteOutOfFt2Range() {
    ZSS_PlayerState* s = ZSS_Player().State;
    if (!ZSS_Follows(ZSS_FT2_NOTE_RANGE) || s->CellNote == note::None || s->CellNote > note::B7) return nullptr;
    uint16_t instrument = s->CellInstrument != 0 ? s->CellInstrument : ZSS_CurrentChannelRecord().Instrument;
    // Without a sample to ask, nothing is out of range.
    const ZSS_Sample* sample = ZSS_NoteSample(instrument, s->CellNote);
    if (sample == nullptr) return nullptr;
    int32_t real = static_cast<int32_t>(s->CellNote) - 1 + sample->RelativeNote;
    if (ZSS_InFt2NoteRange(real) || (ZSS_Ft2NoteKeepsPeriod(real) && !CellSlides(s))) return nullptr;
    s->CellNote = note::None;
    return s->CellInstrument != 0 ? sample : nullptr;
}

void ZSS_TriggerNote() {
    ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    if (s->CellInstrument != 0) ch.Instrument = static_cast<uint8_t>(s->CellInstrument);
    // Every tone portamento, 5xy too as in FT2, slides to the note instead of starting it (the
    // player test TonePortamentoWithVolumeSlideSlidesToItsNote).
    const bool slides = s->CellNote <= note::B7 && CellSlides(s);
    // FT2 keeps the last note started for the restarts (ft2_rules_test PORTA_KEEPS_NOTE).
    if (!slides || !ZSS_Follows(ZSS_FT2_PORTA_KEEPS_NOTE)) ZSS_StoreShared(ch.Note, s->CellNote);
    if (s->CellNote <= note::B7) {
        // FT2 restarts the envelopes only for a note with an instrument number (openmpt-test_envretrig,
        // FT2's recording: the note without instrument on row 2 stays silent; ft2_rules_test INSTRUMENT_RESETS).
        if (s->CellInstrument != 0 || !ZSS_Follows(ZSS_FT2_INSTRUMENT_RESETS)) ZSS_ResetVoiceEnvelopes(s->CurrentChannel);
        if (s->CellInstrument != 0) ZSS_RestartWaves();
        if (!slides) ZSS_StartChannelNote();
    } else if (s->CellNote == note::KeyOff) {
        // With an instrument number too, FT2 restarts nothing: the note fades (FT2's recordings in
        // openmpt-test_NoteOff2 and openmpt-test_keyoff+instr).
        ZSS_KeyOffChannel();
    }
}

void ZSS_KeyOffChannel() {
    uint16_t c = ZSS_Player().State->CurrentChannel;
    ZSS_KeyOffVoice(c);
    if (!ZSS_Follows(ZSS_FT2_KEY_OFF_SILENCES)) return;
    // FT2: without a volume envelope the key off sets the channel's volume to 0 (FT2's recording in
    // openmpt-test_keyoff+instr; ft2_rules_test KEY_OFF_SILENCES).
    const ZSS_Instrument* ins = ZSS_ChannelInstrument(c);
    if (ins != nullptr && (ins->VolumeEnvelope.Flags & ZSS_ENV_ON)) return;
    ZSS_CurrentChannelRecord().Volume = 0;
    ZSS_SetVoiceVolume(c, 0);
}

void ZSS_StartChannelNote() {
    ZSS_PlayerChannel& ch = ZSS_CurrentChannelRecord();
    uint16_t c = ZSS_Player().State->CurrentChannel;
    bool started = ZSS_StartVoiceNote(c, ch.Instrument, ch.Note);
    ch.EmptyNoteSample = nullptr;
    if (!started && ZSS_InstrumentMissing(ch.Instrument) && ZSS_Follows(ZSS_FT2_MISSING_INSTRUMENT_DEFAULTS))
        ch.EmptyNoteSample = &ZSS_MissingInstrumentSample;
    if (!started && ZSS_Follows(ZSS_FT2_EMPTY_SAMPLE_DEFAULTS)) {
        const ZSS_Sample* noteSample = ZSS_NoteSample(ch.Instrument, ch.Note);
        if (noteSample != nullptr && noteSample->Length == 0) ch.EmptyNoteSample = noteSample;
    }
    const ZSS_Sample* sample = ZSS_ChannelSample(c);
    // A note one below FT2's table leaves the channel's period as it was (ZSS_FT2_NOTE_RANGE).
    bool keepsPeriod = started && sample != nullptr && ZSS_Follows(ZSS_FT2_NOTE_RANGE) &&
                       ZSS_Ft2NoteKeepsPeriod(static_cast<int32_t>(ch.Note) - 1 + sample->RelativeNote);
    if (!keepsPeriod) ch.Period = static_cast<uint16_t>(ZSS_GetVoicePeriod(c));
    ch.Finetune = sample != nullptr ? sample->Finetune : 0;
    ZSS_TremoloNoteStarted();
}
