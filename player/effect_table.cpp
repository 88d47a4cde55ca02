// The main effects by effect index: E is split into E0..EF at 36..51 by the decoder.
#include "player/effect_handlers.h"
#include "player/player.h"

void ZSS_NoFirstTick(uint16_t) {}
void ZSS_NoOtherTicks() {}

static constexpr ZSS_CommandHandlers kNone{ZSS_NoFirstTick, ZSS_NoOtherTicks};

const ZSS_CommandHandlers ZSS_EffectTable[ZSS_EFFECT_COUNT] = {
    kNone,                                                           // 0 arpeggio
    {ZSS_PortaUpFirst, ZSS_PortaUpTicks},                            // 1
    {ZSS_PortaDownFirst, ZSS_PortaDownTicks},                        // 2
    {ZSS_TonePortaFirst, ZSS_TonePortaTicks},                        // 3
    {ZSS_VibratoFirst, ZSS_VibratoTicks},                            // 4
    {ZSS_TonePortaVolumeSlideFirst, ZSS_TonePortaVolumeSlideTicks},  // 5
    {ZSS_VibratoVolumeSlideFirst, ZSS_VibratoVolumeSlideTicks},      // 6
    kNone,                                                           // 7 tremolo
    {ZSS_SetPanningFirst, ZSS_NoOtherTicks},                         // 8
    {ZSS_SampleOffsetFirst, ZSS_NoOtherTicks},                       // 9
    {ZSS_VolumeSlideFirst, ZSS_VolumeSlideStep},                     // A
    {ZSS_PositionJumpFirst, ZSS_NoOtherTicks},                       // B
    {ZSS_SetVolumeFirst, ZSS_NoOtherTicks},                          // C
    {ZSS_PatternBreakFirst, ZSS_NoOtherTicks},                       // D
    kNone,                                                           // E, split by the decoder
    {ZSS_SetSpeedFirst, ZSS_NoOtherTicks},                           // F
    {ZSS_GlobalVolumeFirst, ZSS_NoOtherTicks},                       // G
    {ZSS_GlobalVolumeSlideFirst, ZSS_GlobalVolumeSlideTicks},        // H
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,   // I..Q
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,   // R..Z
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,   // E0..E8
    {ZSS_RetriggerFirst, ZSS_RetriggerTicks},                        // E9
    {ZSS_FineVolumeUpFirst, ZSS_NoOtherTicks},                       // EA
    {ZSS_FineVolumeDownFirst, ZSS_NoOtherTicks},                     // EB
    {ZSS_NoteCutFirst, ZSS_NoteCutTicks},                            // EC
    {ZSS_NoteDelayFirst, ZSS_NoteDelayTicks},                        // ED
    kNone, kNone,                                                    // EE, EF
};
