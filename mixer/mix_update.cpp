// The mixed devices' UpdateVoices: take over the voice layer's requests, mix one block, convert it.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mix_shared.h"
#include "mixer/mix_voice.h"
#include "mixer/mixer.h"

// Mixes one block for the device. A first pass over the voices moves pending requests from each
// ZSS_Voice into the ZSS_MixVoice of the same index; a second mixes the active voices into the
// cleared buffer, which ZSS_MixConvert then writes out in the device's format. ZSS_VF_ACTIVE links
// the passes: a start can set it, while a stop or a false from ZSS_MixVoiceBlock clears it.
static void ApplyStart(ZSS_Voice& voice, ZSS_MixVoice& mix) {
    mix.PlaySample = voice.Sample;
    const ZSS_Sample* sample = voice.Sample;
    if (sample == nullptr || sample->Length == 0) return;
    const uint32_t shift = (sample->Flags & ZSS_SMP_16BIT) ? 1 : 0;
    if (sample->Flags & ZSS_SMP_LOOP) {
        // FT2 plays a looping sample only up to its loop's end (a ping-pong loop is unrolled here).
        uint32_t loopEnd = sample->LoopEnd;
        // Unrolling doubled the loop, so its middle is the original end: a loop from 100 to 200
        // now ends at 300, and 100 + 200 / 2 gives 200 again.
        if (sample->Flags & ZSS_SMP_PINGPONG) loopEnd = sample->LoopStart + (sample->LoopEnd - sample->LoopStart) / 2;
        if (ZSS_Ft2StartStaysSilent(voice.StartOffset, loopEnd >> shift)) {
            ZSS_ClearVoiceFlags(voice, ZSS_VF_ACTIVE);
            return;
        }
    }
    // StartOffset counts sample points while Length and LoopStart count bytes, hence the shifts. A
    // start past the end of a looping sample begins at the loop.
    if (voice.StartOffset >= (sample->Length >> shift) && (sample->Flags & ZSS_SMP_LOOP))
        voice.StartOffset = sample->LoopStart >> shift;
    mix.Position = voice.StartOffset;
    ZSS_SetVoiceFlags(voice, ZSS_VF_ACTIVE);
}

// FT2's pan law: each side's gain is 256 x the square root of its share of 256, so that panning
// p and 256 - p mirror each other (ZSS_FT2_PAN_LAW).
static constexpr uint16_t SquareRootGain(uint32_t share) {
    uint32_t n = 256u * share, r = 0;
    while ((r + 1) * (r + 1) <= n) ++r;
    return static_cast<uint16_t>((2 * r + 1) * (2 * r + 1) <= 4 * n ? r + 1 : r);  // rounded to nearest
}
static constexpr std::array<uint16_t, 257> kSquareRootGains = [] {
    std::array<uint16_t, 257> t{};
    for (uint32_t i = 0; i < t.size(); ++i) t[i] = SquareRootGain(i);
    return t;
}();

static void ApplyWeights(ZSS_MixVoice& mix) {
    if (ZSS_Follows(ZSS_FT2_PAN_LAW)) {
        const uint32_t panning = mix.MixPanning & 0xFFu;
        mix.VolumeFirst = static_cast<uint16_t>(kSquareRootGains[panning] * mix.MixVolume / 64u);
        mix.VolumeSecond = static_cast<uint16_t>(kSquareRootGains[256u - panning] * mix.MixVolume / 64u);
        return;
    }
    mix.VolumeFirst = static_cast<uint16_t>((mix.MixPanning + 1u) * mix.MixVolume / 64u);
    mix.VolumeSecond = static_cast<uint16_t>((256u - mix.MixPanning) * mix.MixVolume / 64u);
}

static void ApplyFrequency(const ZSS_Voice& voice, ZSS_MixVoice& mix, uint32_t rate) {
    mix.PlayFrequency = voice.Frequency;
    // A rate of 0 never comes from a device; it holds the voice still instead of dividing by it.
    if (rate == 0) {
        mix.StepWhole = 0;
        mix.StepFraction = 0;
        return;
    }
    mix.StepWhole = mix.PlayFrequency / rate;
    // The remainder is below the rate, so the product fits 32 bits for rates up to 65536. A
    // frequency of 66150 at a rate of 44100 gives a whole step of 1 and a fraction of 22050 *
    // 65536 / 44100 = 32768, half a point.
    mix.StepFraction = ((mix.PlayFrequency % rate) * 65536u) / rate;
}

void ZSS_MixApplyRequests(ZSS_Voice& voice, ZSS_MixVoice& mix, uint32_t rate) {
    if (voice.Flags & ZSS_VF_STOP) ZSS_ClearVoiceFlags(voice, ZSS_VF_STOP | ZSS_VF_ACTIVE);
    if (voice.Flags & ZSS_VF_START) {
        ZSS_ClearVoiceFlags(voice, ZSS_VF_START);
        ApplyStart(voice, mix);
    }
    if ((voice.Flags & (ZSS_VF_VOLUME | ZSS_VF_PANNING)) && !ZSS_Voices().LevelsDeferred) {
        ZSS_ClearVoiceFlags(voice, ZSS_VF_VOLUME | ZSS_VF_PANNING);
        mix.MixVolume = voice.FinalVolume;
        mix.MixPanning = voice.FinalPanning;
        ApplyWeights(mix);
    }
    if (voice.Flags & ZSS_VF_FREQUENCY) {
        ZSS_ClearVoiceFlags(voice, ZSS_VF_FREQUENCY);
        ApplyFrequency(voice, mix, rate);
    }
}

uint32_t ZSS_MixApplyAllRequests() {
    if (!ZSS_Mixer().Ready) return 0;
    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    const uint32_t count = ZSS_Voices().Table == nullptr ? 0 : std::min<uint32_t>(ZSS_Voices().Active, ZSS_MAX_VOICES);
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& voice = ZSS_Voices().Table[i];
        if ((voice.Flags & ZSS_VF_ACTIVE) && voice.Flags > ZSS_VF_ACTIVE)
            ZSS_MixApplyRequests(voice, state.MixVoices[i], state.MixRate);
    }
    return count;
}

void ZSS_MixUpdateVoices() {
    if (!ZSS_Mixer().Ready) return;
    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    // Mixing moves the voices: what a pass knew of where they stand is gone.
    state.PassRoomKnown = 0;
    // Any other quality than the system's own mixes through its own routine.
    if (state.Quality != nullptr) return ZSS_MixQualityUpdateVoices(state);
    const uint32_t count = ZSS_MixApplyAllRequests();

    const bool stereo = (state.OutputFormat & ZSS_CAP_STEREO) != 0;
    // The first voice mixed writes the buffer (clearing what it does not play); without one the
    // block is cleared here.
    bool filled = false;
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& voice = ZSS_Voices().Table[i];
        if ((voice.Flags & ZSS_VF_ACTIVE) == 0) continue;
        if (!ZSS_MixVoiceBlock(state.MixVoices[i], state.MixBuffer, state.BlockFrames, stereo, !filled))
            ZSS_ClearVoiceFlags(voice, ZSS_VF_ACTIVE);
        filled = true;
    }
    if (!filled) std::memset(state.MixBuffer, 0, sizeof(int32_t) * state.BlockFrames * (stereo ? 2 : 1));

    if (stereo)
        ZSS_MixConvertPacked();
    else
        ZSS_MixConvert();
}
