// Voices moved on without mixing, for seeking and for measuring a song's length: the block
// routine itself runs each voice with its weights at zero, where it steps by arithmetic alone
// and adds nothing, so the positions follow exactly the rules a mixed block follows.
#include "core/engine.h"
#include "core/voice.h"
#include "mixer/mix_voice.h"
#include "mixer/mixer.h"

void ZSS_MixAdvanceVoices(uint32_t frames) {
    if (!ZSS_Mixer().Ready || frames == 0) return;
    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    const uint32_t count = ZSS_MixApplyRequests();
    const bool stereo = (state.OutputFormat & ZSS_CAP_STEREO) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& voice = ZSS_Voices().Table[i];
        if ((voice.Flags & ZSS_VF_ACTIVE) == 0) continue;
        ZSS_MixVoice& mix = state.MixVoices[i];
        // A copy carries the silence, so that the voice keeps its volumes for what follows.
        ZSS_MixVoice quiet = mix;
        quiet.MixVolume = 0;
        quiet.VolumeFirst = 0;
        quiet.VolumeSecond = 0;
        const bool playing = ZSS_MixVoiceBlock(quiet, state.MixBuffer, frames, stereo);
        mix.Position = quiet.Position;
        mix.PositionFraction = quiet.PositionFraction;
        mix.EndByte = quiet.EndByte;
        if (!playing) ZSS_ClearVoiceFlags(voice, ZSS_VF_ACTIVE);
    }
}
