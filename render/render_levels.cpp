// Levels for meters: each mixed block keeps the voices as it starts them, and a voice's level
// is found when asked by mixing that voice alone again over the block, into a small buffer of
// its own, so that the render itself does no extra work per frame.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "mixer/mix_voice.h"
#include "render/render_device.h"

void ZSS_RenderKeepVoiceStarts(bool keep) { ZSS_Render().KeepsVoiceStarts = keep; }

void ZSS_RenderKeepVoiceStarts(uint32_t frames) {
    ZSS_RenderOutput& out = ZSS_Render();
    out.LevelFrames = 0;
    out.StartsActive = 0;
    if (!ZSS_Mixer().Ready) return;
    // Taken over now rather than at the start of the mix, which then finds nothing left to do.
    // The quality path takes them over itself, with its ramps: its voices are kept as they stand.
    const bool system = ZSS_Mixer().State->Quality == nullptr;
    const uint32_t count = system ? ZSS_MixApplyAllRequests()
                                  : std::min<uint32_t>(ZSS_Voices().Active, ZSS_MAX_VOICES);
    std::memcpy(out.VoiceStarts, ZSS_Mixer().State->MixVoices, sizeof out.VoiceStarts);
    for (uint32_t i = 0; i < count; ++i)
        if (ZSS_Voices().Table[i].Flags & ZSS_VF_ACTIVE) out.StartsActive |= 1u << i;
    out.LevelFrames = frames;
}

double ZSS_RenderVoiceLevel(uint32_t voice) {
    const ZSS_RenderOutput& out = ZSS_Render();
    if (voice >= ZSS_MAX_VOICES || (out.StartsActive & (1u << voice)) == 0 || !ZSS_Mixer().Ready) return 0.0;
    const bool stereo = out.Stereo;
    ZSS_MixVoice copy = out.VoiceStarts[voice];
    constexpr uint32_t Chunk = 256;
    int32_t sums[2 * Chunk];
    int64_t peak = 0;
    for (uint32_t done = 0; done < out.LevelFrames;) {
        const uint32_t frames = out.LevelFrames - done < Chunk ? out.LevelFrames - done : Chunk;
        const uint32_t values = frames * (stereo ? 2 : 1);
        const bool playing = ZSS_MixVoiceBlock(copy, sums, frames, stereo, true);
        if (stereo) ZSS_MixUnpackStereo(sums, frames);
        for (uint32_t i = 0; i < values; ++i) {
            const int64_t magnitude = std::llabs(int64_t{sums[i]});
            if (magnitude > peak) peak = magnitude;
        }
        if (!playing) break;
        done += frames;
    }
    // A sum of 32768 << 8 is the 16-bit output's full scale.
    return static_cast<double>(peak) / (32768.0 * 256.0);
}
