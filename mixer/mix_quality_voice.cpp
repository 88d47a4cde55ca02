#include "mixer/mix_quality_voice.h"

#include <algorithm>
#include <cstring>

#include "core/rules.h"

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
    const ZSS_Sample* sample = voice.PlaySample;
    if (sample == nullptr || sample->DeviceData == 0) return 0;
    const bool wide = (sample->Flags & ZSS_SMP_16BIT) != 0;
    const bool loops = (sample->Flags & ZSS_SMP_LOOP) != 0;
    const uint32_t shift = wide ? 1 : 0;
    voice.EndByte = loops ? sample->LoopEnd : sample->Length;

    const uint32_t dataBytes = (sample->Flags & ZSS_SMP_PINGPONG) ? sample->LoopEnd : sample->Length;
    const uint32_t readable = dataBytes >> shift;
    const uint32_t end = std::min((voice.EndByte >> shift) + (voice.EndByte & shift), readable);
    const uint32_t loopStart = sample->LoopStart >> shift;
    const uint32_t lengthPoints = sample->Length >> shift;
    if (loops && loopStart >= end) return 0;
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

    uint32_t pos = voice.Position;
    uint32_t frac = voice.PositionFraction & 0xFFFF;
    if (pos >= readable) {
        if (!loops) {
            voice.Position = lengthPoints;
            ended = true;
            return 0;
        }
        pos = loopStart;
        reader.Looped = true;
    }

    uint64_t fixed = (uint64_t{pos} << 16) | frac;
    uint32_t done = 0;
    while (done < frames) {
        uint32_t count = frames - done;
        bool reaches = false;
        run.Points = reader.Looped ? loopedPass : firstPass;
        if (pos >= end) {
            // Started past the loop end: one frame of the point there, as the system's mixer plays it.
            if (out != nullptr) out[done] = QualityRawPoint(*sample, pos);
            fixed += step;
            count = 1;
            reaches = true;
        } else {
            if (step != 0) {
                const uint64_t distance = (uint64_t{end} << 16) - fixed;
                uint64_t span;
                if (__builtin_mul_overflow(uint64_t{count}, step, &span) || span >= distance) {
                    count = static_cast<uint32_t>((distance - 1) / step + 1);
                    reaches = true;
                }
            }
            if (out == nullptr)
                fixed += count * step;
            else
                fixed = kernel(run, fixed, out + done, count);
        }
        done += count;
        if (!reaches) break;

        pos = static_cast<uint32_t>(fixed >> 16);
        frac = static_cast<uint32_t>(fixed & 0xFFFF);
        if (pos >= end) {
            if (!loops) {
                voice.Position = lengthPoints;
                voice.PositionFraction = frac;
                ended = true;
                return done;
            }
            pos = carriesOvershoot ? loopStart + (pos - end) % (end - loopStart) : loopStart;
            reader.Looped = true;
        }
        fixed = (uint64_t{pos} << 16) | frac;
    }
    voice.Position = static_cast<uint32_t>(fixed >> 16);
    voice.PositionFraction = static_cast<uint32_t>(fixed & 0xFFFF);
    return done;
}
