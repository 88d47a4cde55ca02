// The handlers behind the effect and volume-column tables, and the steps several of them share.
// Each acts on the channel named by CurrentChannel.
#pragma once
#include <cstdint>

// The panning a volume-column byte Cx sets: x times 17, so that CF is full right; FT2's x times 16
// (volume_column.cpp).
uint8_t ZSS_VolumeColumnPanning(uint8_t x);

// Entries without action
void ZSS_NoFirstTick(uint16_t param);
void ZSS_NoOtherTicks();

// Pitch: portamento, tone portamento, vibrato and their volume-slide combinations (effects_pitch.cpp)
// A portamento's period `step` up in pitch or down, stopping at the ends of the period range.
uint16_t ZSS_PeriodSlidUp(uint16_t period, uint32_t step);
uint16_t ZSS_PeriodSlidDown(uint16_t period, uint32_t step);
void ZSS_PortaUpFirst(uint16_t param);
void ZSS_PortaUpTicks();
void ZSS_PortaDownFirst(uint16_t param);
void ZSS_PortaDownTicks();
void ZSS_TonePortaFirst(uint16_t param);
void ZSS_TonePortaTicks();
void ZSS_VibratoFirst(uint16_t param);
void ZSS_VibratoTicks();
void ZSS_TonePortaVolumeSlideFirst(uint16_t param);
void ZSS_TonePortaVolumeSlideTicks();
void ZSS_VibratoVolumeSlideFirst(uint16_t param);
void ZSS_VibratoVolumeSlideTicks();
void ZSS_GlissandoFirst(uint16_t param);
void ZSS_VibratoControlFirst(uint16_t param);
// Shared with the volume column's vibrato and tone portamento
void ZSS_StartVibrato(uint16_t param, bool carriedOn);
bool ZSS_VibratoCarriesOn();
void ZSS_VibratoStep();
uint16_t ZSS_SemitonePeriod(uint16_t period);
// The period a tone portamento to `note` slides to.
uint16_t ZSS_TonePortaTargetOf(uint16_t note);
// Magnitude 0..255 of the vibrato or tremolo wave at a position (effect_waves.cpp)
uint8_t ZSS_WaveValue(uint8_t control, uint8_t position, uint8_t rampTurn);

// Arpeggio, fine and extra fine portamento, finetune (effects_fine_pitch.cpp)
void ZSS_ArpeggioFirst(uint16_t param);
void ZSS_ArpeggioTicks();
void ZSS_FinePortaUpFirst(uint16_t param);
void ZSS_FinePortaDownFirst(uint16_t param);
void ZSS_ExtraFinePortaUpFirst(uint16_t param);
void ZSS_ExtraFinePortaDownFirst(uint16_t param);
void ZSS_ExtraFinePortaFirst(uint16_t param);
void ZSS_SetFinetuneFirst(uint16_t param);

// Tremolo and tremor (effects_tremolo.cpp)
void ZSS_TremoloFirst(uint16_t param);
void ZSS_TremoloTicks();
void ZSS_TremoloControlFirst(uint16_t param);
void ZSS_TremoloNoteStarted();
void ZSS_TremorFirst(uint16_t param);
void ZSS_TremorTicks();

// Volume: slides, set volume, global volume, fine slides, note cut (effects_volume.cpp)
void ZSS_VolumeSlideSetting(uint16_t param);
void ZSS_VolumeSlideStep();
void ZSS_VolumeSlideFirst(uint16_t param);
void ZSS_SetVolumeFirst(uint16_t param);
void ZSS_GlobalVolumeFirst(uint16_t param);
void ZSS_GlobalVolumeSlideFirst(uint16_t param);
void ZSS_GlobalVolumeSlideTicks();
void ZSS_FineVolumeUpFirst(uint16_t param);
void ZSS_FineVolumeDownFirst(uint16_t param);
void ZSS_FineVolumeUpEffectFirst(uint16_t param);  // EAx, with FT2's memory under its rules
void ZSS_FineVolumeDownEffectFirst(uint16_t param);
void ZSS_NoteCutFirst(uint16_t param);
void ZSS_NoteCutTicks();

// Flow: position jump, pattern break, speed and tempo, pattern loop and delay (effects_flow.cpp)
void ZSS_PositionJumpFirst(uint16_t param);
void ZSS_PatternBreakFirst(uint16_t param);
void ZSS_SetSpeedFirst(uint16_t param);
void ZSS_PatternLoopFirst(uint16_t param);
void ZSS_PatternDelayFirst(uint16_t param);

// Panning and its slide (effects_panning.cpp)
void ZSS_SetPanningFirst(uint16_t param);
void ZSS_PanningSlideFirst(uint16_t param);
void ZSS_PanningSlideTicks();

// Sample offset and the retriggers (effects_sample_restart.cpp)
void ZSS_SampleOffsetFirst(uint16_t param);
void ZSS_RetriggerFirst(uint16_t param);
void ZSS_RetriggerTicks();
void ZSS_MultiRetrigFirst(uint16_t param);
void ZSS_MultiRetrigTicks();

// Note delay (effects_note_delay.cpp)
void ZSS_NoteDelayFirst(uint16_t param);
void ZSS_NoteDelayTicks();

// Key off and envelope position (effects_envelope.cpp)
void ZSS_KeyOffFirst(uint16_t param);
void ZSS_KeyOffTicks();
void ZSS_EnvelopePositionFirst(uint16_t param);
