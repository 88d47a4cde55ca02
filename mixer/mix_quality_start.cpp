// Setting up and taking down the quality path with the mixer, and the engine's quality record.
#include <algorithm>
#include <cstdlib>

#include "core/device.h"
#include "core/engine.h"
#include "mixer/mix_quality_state.h"

ZSS_MixQualityRecord& ZSS_MixQualityEngine() { return ZSS_Mixer().Quality; }

// The ramps' lengths, measured with benchmarks/quality: long enough that a cut or a new note
// steps by no more than a few hundredths of the level in one frame, short enough that a note's
// attack keeps its edge.
static constexpr uint32_t StartRampMicroseconds = 1000;
static constexpr uint32_t ChangeRampMicroseconds = 1500;

static uint32_t RampFrames(uint32_t rate, uint32_t microseconds) {
    const uint64_t frames = (uint64_t{rate} * microseconds + 500000) / 1000000;
    return frames == 0 ? 1 : static_cast<uint32_t>(frames);
}

bool ZSS_MixQualityStart(ZSS_MixerStateRecord& state) {
    state.Quality = nullptr;
    ZSS_MixQualityRecord& record = ZSS_MixQualityEngine();
    if (record.Choice.IsSystemMix() && (state.OutputFormat & ZSS_CAP_FLOAT) == 0) return true;

    const uint32_t capacity = std::max<uint32_t>(state.BlockFrames, 1);
    auto* q = static_cast<ZSS_MixQualityState*>(std::calloc(1, sizeof(ZSS_MixQualityState)));
    float* mix = static_cast<float*>(std::calloc(2 * size_t{capacity}, sizeof(float)));
    float* voice = static_cast<float*>(std::calloc(capacity, sizeof(float)));
    if (q == nullptr || mix == nullptr || voice == nullptr) {
        std::free(q);
        std::free(mix);
        std::free(voice);
        return false;
    }
    q->Settings = record.Choice;
    q->Settings.Separation = std::min(q->Settings.Separation, ZSS_MAX_SEPARATION);
    const bool sinc = q->Settings.Interpolation == ZSS_Interpolation::Sinc;
    q->Kernels = ZSS_QualityKernels{ZSS_MixKernels(q->Settings.ScalarSinc), q->Settings.Interpolation,
                                    sinc ? ZSS_SincBands() : nullptr};
    q->Copies = &record.Copies;
    q->StartRamp = RampFrames(state.MixRate, StartRampMicroseconds);
    q->ChangeRamp = RampFrames(state.MixRate, ChangeRampMicroseconds);
    q->Capacity = capacity;
    q->Mix = mix;
    q->Voice = voice;
    state.Quality = q;
    return true;
}

void ZSS_MixQualityStop(ZSS_MixerStateRecord& state) {
    if (state.Quality == nullptr) return;
    std::free(state.Quality->Mix);
    std::free(state.Quality->Voice);
    std::free(state.Quality);
    state.Quality = nullptr;
}
