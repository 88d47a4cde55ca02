// The main effects by effect index: E is split into E0..EF by the decoder.
#include "player/effect_handlers.h"
#include "player/player.h"

// Builds, at compile time, the table that maps a main effect's index to a pair of handlers, one
// taking the effect's parameter and one taking nothing. Since the second gets no parameter,
// whatever it needs must already be held in player state. The two empty functions here stand in
// for a missing half, so a caller can call both halves of an entry without testing them.
void ZSS_NoFirstTick(uint16_t) {}
void ZSS_NoOtherTicks() {}

// Entries are placed by their index, so the table cannot drift from the numbering.
static constexpr std::array<ZSS_CommandHandlers, fx::Count> EffectTable() {
    std::array<ZSS_CommandHandlers, fx::Count> t{};
    // The fill comes first because the assignments below overwrite it. An index with no line of
    // its own keeps the empty pair and does nothing, where the value-initialised array alone would
    // hold no handlers.
    t.fill({ZSS_NoFirstTick, ZSS_NoOtherTicks});
    t[fx::Arpeggio] = {ZSS_ArpeggioFirst, ZSS_ArpeggioTicks};
    t[fx::PortaUp] = {ZSS_PortaUpFirst, ZSS_PortaUpTicks};
    t[fx::PortaDown] = {ZSS_PortaDownFirst, ZSS_PortaDownTicks};
    t[fx::TonePorta] = {ZSS_TonePortaFirst, ZSS_TonePortaTicks};
    t[fx::Vibrato] = {ZSS_VibratoFirst, ZSS_VibratoTicks};
    t[fx::TonePortaVolumeSlide] = {ZSS_TonePortaVolumeSlideFirst, ZSS_TonePortaVolumeSlideTicks};
    t[fx::VibratoVolumeSlide] = {ZSS_VibratoVolumeSlideFirst, ZSS_VibratoVolumeSlideTicks};
    t[fx::Tremolo] = {ZSS_TremoloFirst, ZSS_TremoloTicks};
    t[fx::SetPanning] = {ZSS_SetPanningFirst, ZSS_NoOtherTicks};
    t[fx::SampleOffset] = {ZSS_SampleOffsetFirst, ZSS_NoOtherTicks};
    // The second half is the shared slide step itself, so a change to that step also changes this
    // effect.
    t[fx::VolumeSlide] = {ZSS_VolumeSlideFirst, ZSS_VolumeSlideStep};
    t[fx::PositionJump] = {ZSS_PositionJumpFirst, ZSS_NoOtherTicks};
    t[fx::SetVolume] = {ZSS_SetVolumeFirst, ZSS_NoOtherTicks};
    t[fx::PatternBreak] = {ZSS_PatternBreakFirst, ZSS_NoOtherTicks};
    t[fx::SetSpeed] = {ZSS_SetSpeedFirst, ZSS_NoOtherTicks};
    t[fx::GlobalVolume] = {ZSS_GlobalVolumeFirst, ZSS_NoOtherTicks};
    t[fx::GlobalVolumeSlide] = {ZSS_GlobalVolumeSlideFirst, ZSS_GlobalVolumeSlideTicks};
    t[fx::KeyOff] = {ZSS_KeyOffFirst, ZSS_KeyOffTicks};
    t[fx::EnvelopePosition] = {ZSS_EnvelopePositionFirst, ZSS_NoOtherTicks};
    t[fx::PanningSlide] = {ZSS_PanningSlideFirst, ZSS_PanningSlideTicks};
    t[fx::MultiRetrig] = {ZSS_MultiRetrigFirst, ZSS_MultiRetrigTicks};
    t[fx::Tremor] = {ZSS_TremorFirst, ZSS_TremorTicks};
    t[fx::ExtraFinePorta] = {ZSS_ExtraFinePortaFirst, ZSS_NoOtherTicks};
    t[fx::FinePortaUp] = {ZSS_FinePortaUpFirst, ZSS_NoOtherTicks};
    t[fx::FinePortaDown] = {ZSS_FinePortaDownFirst, ZSS_NoOtherTicks};
    t[fx::Glissando] = {ZSS_GlissandoFirst, ZSS_NoOtherTicks};
    t[fx::VibratoControl] = {ZSS_VibratoControlFirst, ZSS_NoOtherTicks};
    t[fx::SetFinetune] = {ZSS_SetFinetuneFirst, ZSS_NoOtherTicks};
    t[fx::PatternLoop] = {ZSS_PatternLoopFirst, ZSS_NoOtherTicks};
    t[fx::TremoloControl] = {ZSS_TremoloControlFirst, ZSS_NoOtherTicks};
    t[fx::Retrigger] = {ZSS_RetriggerFirst, ZSS_RetriggerTicks};
    // This and the next entry take the EAx and EBx variants with effect memory, not the plain fine
    // slides also declared in the header.
    t[fx::FineVolumeUp] = {ZSS_FineVolumeUpEffectFirst, ZSS_NoOtherTicks};
    t[fx::FineVolumeDown] = {ZSS_FineVolumeDownEffectFirst, ZSS_NoOtherTicks};
    t[fx::NoteCut] = {ZSS_NoteCutFirst, ZSS_NoteCutTicks};
    t[fx::NoteDelay] = {ZSS_NoteDelayFirst, ZSS_NoteDelayTicks};
    t[fx::PatternDelay] = {ZSS_PatternDelayFirst, ZSS_NoOtherTicks};
    return t;
}

// constinit makes the build fail if the table cannot be computed at compile time, so it is ready
// before any dynamic initialiser runs. An index at or past fx::Count in the function above is
// likewise a compile error.
constinit const std::array<ZSS_CommandHandlers, fx::Count> ZSS_EffectTable = EffectTable();
