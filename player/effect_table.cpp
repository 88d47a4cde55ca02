// The main effects by effect index: E is split into E0..EF at 36..51 by the decoder.
#include "player/effect_handlers.h"
#include "player/player.h"

void ZSS_NoFirstTick(uint16_t) {}
void ZSS_NoOtherTicks() {}

static constexpr ZSS_CommandHandlers kNone{ZSS_NoFirstTick, ZSS_NoOtherTicks};

const ZSS_CommandHandlers ZSS_EffectTable[ZSS_EFFECT_COUNT] = {
    {ZSS_ArpeggioFirst, ZSS_ArpeggioTicks},                          // 0
    {ZSS_PortaUpFirst, ZSS_PortaUpTicks},                            // 1
    {ZSS_PortaDownFirst, ZSS_PortaDownTicks},                        // 2
    {ZSS_TonePortaFirst, ZSS_TonePortaTicks},                        // 3
    {ZSS_VibratoFirst, ZSS_VibratoTicks},                            // 4
    {ZSS_TonePortaVolumeSlideFirst, ZSS_TonePortaVolumeSlideTicks},  // 5
    {ZSS_VibratoVolumeSlideFirst, ZSS_VibratoVolumeSlideTicks},      // 6
    {ZSS_TremoloFirst, ZSS_TremoloTicks},                            // 7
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
    kNone, kNone,                                                    // I, J
    {ZSS_KeyOffFirst, ZSS_KeyOffTicks},                              // K
    {ZSS_EnvelopePositionFirst, ZSS_NoOtherTicks},                   // L
    kNone, kNone, kNone,                                             // M, N, O
    {ZSS_PanningSlideFirst, ZSS_PanningSlideTicks},                  // P
    kNone,                                                           // Q
    {ZSS_MultiRetrigFirst, ZSS_MultiRetrigTicks},                    // R
    kNone,                                                           // S
    {ZSS_TremorFirst, ZSS_TremorTicks},                              // T
    kNone, kNone, kNone,                                             // U, V, W
    {ZSS_ExtraFinePortaFirst, ZSS_NoOtherTicks},                     // X
    kNone, kNone,                                                    // Y, Z
    kNone,                                                           // E0
    {ZSS_FinePortaUpFirst, ZSS_NoOtherTicks},                        // E1
    {ZSS_FinePortaDownFirst, ZSS_NoOtherTicks},                      // E2
    {ZSS_GlissandoFirst, ZSS_NoOtherTicks},                          // E3
    {ZSS_VibratoControlFirst, ZSS_NoOtherTicks},                     // E4
    {ZSS_SetFinetuneFirst, ZSS_NoOtherTicks},                        // E5
    {ZSS_PatternLoopFirst, ZSS_NoOtherTicks},                        // E6
    {ZSS_TremoloControlFirst, ZSS_NoOtherTicks},                     // E7
    kNone,                                                           // E8
    {ZSS_RetriggerFirst, ZSS_RetriggerTicks},                        // E9
    {ZSS_FineVolumeUpEffectFirst, ZSS_NoOtherTicks},                 // EA
    {ZSS_FineVolumeDownEffectFirst, ZSS_NoOtherTicks},               // EB
    {ZSS_NoteCutFirst, ZSS_NoteCutTicks},                            // EC
    {ZSS_NoteDelayFirst, ZSS_NoteDelayTicks},                        // ED
    {ZSS_PatternDelayFirst, ZSS_NoOtherTicks},                       // EE
    kNone,                                                           // EF
};
