// One voice over one block. The bounds and the inner loop are chosen once per voice; between loop
// and sample ends the voice runs through a tight loop on a single 16.16 position, and only the
// frame that reaches an end goes through the full per-frame rules.
#include "mixer/mix_voice.h"

#include <algorithm>

template <bool Wide>
static inline int32_t ReadPoint(const uint8_t* points, uint64_t index) {
    if constexpr (Wide) {
        const uint8_t* p = points + 2 * index;
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    } else {
        return static_cast<int8_t>(points[index]) * 256;
    }
}

using FrameRun = void (*)(const uint8_t* points, uint64_t& position, uint64_t step, int32_t* out,
                          uint32_t frames, int32_t first, int32_t second);

template <bool Wide, bool Stereo>
static void MixFrames(const uint8_t* points, uint64_t& position, uint64_t step, int32_t* out,
                      uint32_t frames, int32_t first, int32_t second) {
    uint64_t pos = position;
    for (uint32_t f = 0; f < frames; ++f) {
        int32_t s = ReadPoint<Wide>(points, pos >> 16);
        if constexpr (Stereo) {
            out[2 * f] += s * first;
            out[2 * f + 1] += s * second;
        } else {
            out[f] += s * first;
        }
        pos += step;
    }
    position = pos;
}

// [16-bit][stereo]
static constexpr FrameRun FrameRuns[2][2] = {
    {MixFrames<false, false>, MixFrames<false, true>},
    {MixFrames<true, false>, MixFrames<true, true>},
};

bool ZSS_MixVoiceBlock(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo) {
    const ZSS_Sample* sample = voice.PlaySample;
    // Without data handed over by ZSS_MixLoadSample there is nothing that may be read.
    if (sample == nullptr || sample->DeviceData == 0) return true;
    const bool wide = (sample->Flags & ZSS_SMP_16BIT) != 0;
    const bool loops = (sample->Flags & ZSS_SMP_LOOP) != 0;
    const uint32_t shift = wide ? 1 : 0;
    voice.EndByte = loops ? sample->LoopEnd : sample->Length;

    // Points that exist behind DeviceData: an unrolled copy ends with its loop.
    const uint32_t dataBytes = (sample->Flags & ZSS_SMP_PINGPONG) ? sample->LoopEnd : sample->Length;
    const uint32_t readable = dataBytes >> shift;
    // First point at or beyond EndByte; a 16-bit end on an odd byte would leave half a point.
    const uint32_t end = std::min((voice.EndByte >> shift) + (voice.EndByte & shift), readable);
    const uint32_t loopStart = sample->LoopStart >> shift;
    const uint32_t lengthPoints = sample->Length >> shift;
    if (loops && loopStart >= end) return true;  // a loop with nothing in it plays nothing

    const uint8_t* points = reinterpret_cast<const uint8_t*>(sample->DeviceData);
    const uint32_t channels = stereo ? 2 : 1;
    const int32_t first = stereo ? voice.VolumeFirst : voice.MixVolume;
    const int32_t second = stereo ? voice.VolumeSecond : 0;
    // A silent voice moves on by arithmetic alone: it would add only zeros.
    const bool silent = first == 0 && second == 0;
    const FrameRun run = FrameRuns[wide][stereo];
    const uint32_t stepFraction = voice.StepFraction;
    const uint64_t step = (uint64_t{voice.StepWhole} << 16) + stepFraction;

    uint32_t pos = voice.Position;
    uint32_t frac = voice.PositionFraction & 0xFFFF;
    // A start offset past the points behind DeviceData counts as having reached the end.
    if (pos >= readable) {
        if (!loops) {
            voice.Position = lengthPoints;
            return false;
        }
        pos = loopStart;
    }

    uint32_t done = 0;
    while (done < frames) {
        uint32_t count = frames - done;
        if (pos >= end) {
            count = 0;  // started past the loop end: that frame goes through the plain rules
        } else if (step != 0) {
            uint64_t distance = (uint64_t{end} << 16) - ((uint64_t{pos} << 16) | frac);
            uint64_t before = (distance - 1) / step;  // advances that stay short of the end
            if (before < count) count = static_cast<uint32_t>(before);
        }
        if (count > 0) {
            uint64_t fixed = (uint64_t{pos} << 16) | frac;
            if (silent)
                fixed += count * step;
            else
                run(points, fixed, step, buffer + size_t{done} * channels, count, first, second);
            pos = static_cast<uint32_t>(fixed >> 16);
            frac = static_cast<uint32_t>(fixed & 0xFFFF);
            done += count;
            if (done == frames) break;
        }

        // The frame whose step reaches the end, in the plain 32-bit arithmetic.
        if (!silent) {
            int32_t s = wide ? ReadPoint<true>(points, pos) : ReadPoint<false>(points, pos);
            int32_t* out = buffer + size_t{done} * channels;
            out[0] += s * first;
            if (stereo) out[1] += s * second;
        }
        frac += stepFraction;
        pos += voice.StepWhole + (frac >> 16);
        frac &= 0xFFFF;
        ++done;
        if (pos >= end) {
            if (!loops) {
                // The rest of the block gets nothing from this voice.
                voice.Position = lengthPoints;
                voice.PositionFraction = frac;
                return false;
            }
            // The overshoot is dropped, not carried into the loop.
            pos = loopStart;
        }
    }
    voice.Position = pos;
    voice.PositionFraction = frac;
    return true;
}
