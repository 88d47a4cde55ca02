#include "mixer/mix_quality_voice.h"

#include <algorithm>
#include <cstring>

#include "core/rules.h"
#include "mixer/mix_voice_span.h"

// A point of the points behind DeviceData, for the single frame read at or past a loop's end.
static float QualityRawPoint(const ZSS_Sample& sample, uint32_t index) {
    const uint8_t* points = reinterpret_cast<const uint8_t*>(sample.DeviceData);
    if (sample.Flags & ZSS_SMP_16BIT) {
        int16_t value;
        std::memcpy(&value, points + 2 * size_t{index}, sizeof value);
        return static_cast<float>(value);
    }
    return static_cast<float>(static_cast<int8_t>(points[index]));
}

uint32_t ZSS_QualityVoiceBlock(ZSS_MixVoice& voice, ZSS_QualityReader& reader, const ZSS_QualityKernels& kernels,
                               float* out, uint32_t frames, bool& ended) {
    ended = false;
    ZSS_MixSpan bounds;
    if (!ZSS_MixSpanOf(voice, bounds)) return 0;
    const ZSS_Sample* sample = voice.PlaySample;
    const bool wide = bounds.Wide;
    const uint32_t shift = wide ? 1 : 0;
    const uint32_t end = bounds.End;
    const uint64_t step = (uint64_t{voice.StepWhole} << 16) + voice.StepFraction;

    // A copy made for another sample (the voice changed samples without a start) is not read.
    const ZSS_SampleCopy* copy = reader.Copy != nullptr && reader.Copy->Sample == sample ? reader.Copy : nullptr;
    const ZSS_Interpolation interpolation = copy != nullptr ? kernels.Interpolation : ZSS_Interpolation::Nearest;
    // Read between its points, a loop is continuous only when the overshoot past its end is carried
    // into it (as FT2 does); the nearest point keeps the system's rule, positions and all.
    const bool carriesOvershoot =
        interpolation != ZSS_Interpolation::Nearest || ZSS_Follows(ZSS_FT2_LOOP_OVERSHOOT);
    const ZSS_KernelRoutine kernel = kernels.Table.Routines[static_cast<int>(interpolation)][wide];
    ZSS_KernelRun run{copy != nullptr ? copy->Points : reinterpret_cast<const uint8_t*>(sample->DeviceData), step,
                      interpolation == ZSS_Interpolation::Sinc ? &ZSS_SincBandFor(kernels.Bands, step) : nullptr};
    const uint8_t* firstPass = run.Points;
    const uint8_t* loopedPass = copy != nullptr ? copy->Points + (size_t{copy->LoopedOffset} << shift) : run.Points;

    uint64_t fixed;
    bool looped;
    if (!ZSS_MixWalkStart(voice, bounds, fixed, looped)) {
        ended = true;
        return 0;
    }
    if (looped) reader.Looped = true;
    uint32_t done = 0;
    while (done < frames) {
        const uint32_t pos = static_cast<uint32_t>(fixed >> 16);
        bool reaches;
        const uint32_t count = ZSS_MixRunFrames(pos, fixed, step, end, frames - done, reaches);
        run.Points = reader.Looped ? loopedPass : firstPass;
        if (pos >= end) {
            // Started past the loop end: one frame of the point there, as the system's mixer plays it.
            if (out != nullptr) out[done] = QualityRawPoint(*sample, pos);
            fixed += step;
        } else if (out == nullptr) {
            fixed += count * step;
        } else {
            fixed = kernel(run, fixed, out + done, count);
        }
        done += count;
        if (!reaches) break;
        if (!ZSS_MixRunEnd(voice, bounds, carriesOvershoot, fixed, looped)) {
            ended = true;
            return done;
        }
        if (looped) reader.Looped = true;
    }
    voice.Position = static_cast<uint32_t>(fixed >> 16);
    voice.PositionFraction = static_cast<uint32_t>(fixed & 0xFFFF);
    return done;
}
