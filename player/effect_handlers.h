// The handlers behind the effect and volume-column tables, and the steps several of them share.
// Each acts on the channel named by CurrentChannel.
#pragma once
#include <cstdint>

// Entries without action
void ZSS_NoFirstTick(uint16_t param);
void ZSS_NoOtherTicks();

// Pitch: portamento, tone portamento, vibrato and their volume-slide combinations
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

// Volume: slides, set volume, global volume, fine slides, note cut
void ZSS_VolumeSlideSetting(uint16_t param);
void ZSS_VolumeSlideStep();
void ZSS_VolumeSlideFirst(uint16_t param);
void ZSS_SetVolumeFirst(uint16_t param);
void ZSS_GlobalVolumeFirst(uint16_t param);
void ZSS_GlobalVolumeSlideFirst(uint16_t param);
void ZSS_GlobalVolumeSlideTicks();
void ZSS_FineVolumeUpFirst(uint16_t param);
void ZSS_FineVolumeDownFirst(uint16_t param);
void ZSS_NoteCutFirst(uint16_t param);
void ZSS_NoteCutTicks();

// Flow: position jump, pattern break, speed and tempo
void ZSS_PositionJumpFirst(uint16_t param);
void ZSS_PatternBreakFirst(uint16_t param);
void ZSS_SetSpeedFirst(uint16_t param);

// Sample: panning, sample offset, retrigger, note delay
void ZSS_SetPanningFirst(uint16_t param);
void ZSS_SampleOffsetFirst(uint16_t param);
void ZSS_RetriggerFirst(uint16_t param);
void ZSS_RetriggerTicks();
void ZSS_NoteDelayFirst(uint16_t param);
void ZSS_NoteDelayTicks();
