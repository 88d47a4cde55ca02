// Ping-pong loops are unrolled once, when the sample is handed over, into a forward loop twice as
// long: the inner loop then never runs backwards and needs no direction state.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/rules.h"
#include "mixer/mix_quality.h"
#include "mixer/mixer.h"

// With an interpolating kernel chosen, the quality path gets a padded copy of what is loaded.
static bool LoadedSample(ZSS_Sample* sample, bool loaded) {
    ZSS_MixQualityRecord& quality = ZSS_MixQualityEngine();
    if (loaded && quality.Choice.Interpolation != ZSS_Interpolation::Nearest) ZSS_MixCopySample(quality.Copies, sample);
    return loaded;
}

bool ZSS_MixLoadSample(ZSS_Sample* sample) {
    if (sample == nullptr) return false;
    ZSS_MixDropSampleCopy(ZSS_MixQualityEngine().Copies, sample);
    if ((sample->Flags & ZSS_SMP_PINGPONG) == 0) {
        sample->DeviceData = reinterpret_cast<uintptr_t>(sample->Data);
        return LoadedSample(sample, true);
    }
    // The loader keeps every loop inside the data; a loop that is not cannot be unrolled from it.
    if (sample->Data == nullptr || sample->LoopStart >= sample->LoopEnd || sample->LoopEnd > sample->Length)
        return false;

    uint32_t loopLength = sample->LoopEnd - sample->LoopStart;
    size_t blockBytes = size_t{sample->LoopEnd} + loopLength;
    // Cleared so that the odd byte left by a 16-bit loop of odd byte length reads as silence.
    auto* block = static_cast<uint8_t*>(std::calloc(blockBytes, 1));
    if (block == nullptr) return false;

    size_t pointSize = (sample->Flags & ZSS_SMP_16BIT) ? 2 : 1;
    size_t points = sample->Length / pointSize;
    size_t loopEnd = sample->LoopEnd / pointSize;
    size_t appended = loopLength / pointSize;
    std::memcpy(block, sample->Data, loopEnd * pointSize);
    // The way back starts at the point after the loop and ends one after the loop's start; FT2's
    // turns mirror the position, so that it starts at the loop's last point and ends at its first
    // (ZSS_FT2_PINGPONG_MIRRORS).
    const size_t firstBack = ZSS_Follows(ZSS_FT2_PINGPONG_MIRRORS) ? loopEnd - 1 : loopEnd;
    for (size_t i = 0; i < appended; ++i) {
        // A loop that ends at the end of the data has no point at its end position: the loop's
        // last point stands in for it, so the turn repeats that point instead of reading past Data.
        size_t source = std::min(firstBack - i, points - 1);
        std::memcpy(block + (loopEnd + i) * pointSize, sample->Data + source * pointSize, pointSize);
    }

    sample->LoopEnd += loopLength;
    sample->DeviceData = reinterpret_cast<uintptr_t>(block);
    return LoadedSample(sample, true);
}

bool ZSS_MixFreeSample(ZSS_Sample* sample) {
    if (sample == nullptr) return false;
    ZSS_MixDropSampleCopy(ZSS_MixQualityEngine().Copies, sample);
    if ((sample->Flags & ZSS_SMP_PINGPONG) == 0) return true;
    uint32_t half = sample->LoopEnd > sample->LoopStart ? (sample->LoopEnd - sample->LoopStart) / 2 : 0;
    sample->LoopEnd = sample->LoopStart + half;
    auto* block = reinterpret_cast<uint8_t*>(sample->DeviceData);
    sample->DeviceData = 0;
    if (block == nullptr) return false;
    std::free(block);
    return true;
}
