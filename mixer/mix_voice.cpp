// One voice over one block. The bounds and the inner loop are chosen once per voice; between loop
// and sample ends the voice runs through a tight loop on a single 16.16 position, and the frame
// that reaches an end closes its run, after which the position is brought back to 32 bits and
// wrapped as the per-frame rules do.
//
// A stereo frame's two sums sit next to each other in the buffer, so they are accumulated as one
// 64-bit value: a point times (second weight << 32) + first weight adds both products with a single
// multiplication and a single read-modify-write. The low half is then the exact first sum; the high
// half lacks the borrow a negative low half took from it, which the block's conversion gives back
// as it reads each pair (ZSS_MixConvertPacked). Every low sum stays far inside 32 bits (32 voices
// x 32768 x a weight below 1024 < 2^30), so the borrow is exactly one when the low half reads
// negative.
//
// The first voice of a block writes its frames instead of adding them (Fill), and clears those it
// does not play, so that the block needs no clearing pass of its own.
#include "mixer/mix_voice.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/rules.h"
#include "mixer/mix_stereo_vector.h"
#include "mixer/mix_voice_span.h"

static_assert(std::endian::native == std::endian::little, "the packed stereo pairs assume little-endian");

template <bool Wide>
static inline int32_t ReadPoint(const uint8_t* points, uint64_t index) {
    if constexpr (Wide) {
        int16_t value;
        std::memcpy(&value, points + 2 * index, sizeof value);
        return value;
    } else {
        // The 8-bit scale of 256 is in the weight.
        return static_cast<int8_t>(points[index]);
    }
}

// Mono weights are 32-bit, stereo weights the packed 64-bit pair. Returns the advanced position.
using FrameRun = uint64_t (*)(const uint8_t* points, uint64_t position, uint64_t step, int32_t* out,
                              uint32_t frames, int64_t weight);

template <bool Wide, bool Fill>
static uint64_t MixMono(const uint8_t* __restrict points, uint64_t position, uint64_t step,
                    int32_t* __restrict out, uint32_t frames, int64_t weight) {
    const int32_t w = static_cast<int32_t>(weight);
    uint64_t pos = position;
#pragma GCC unroll 4
    for (uint32_t f = 0; f < frames; ++f) {
        const int32_t value = ReadPoint<Wide>(points, pos >> 16) * w;
        if constexpr (Fill)
            out[f] = value;
        else
            out[f] += value;
        pos += step;
    }
    return pos;
}

template <bool Wide, bool Fill>
static uint64_t MixStereo(const uint8_t* __restrict points, uint64_t position, uint64_t step,
                      int32_t* __restrict out, uint32_t frames, int64_t weight) {
    uint64_t pos = position;
    unsigned char* pairs = reinterpret_cast<unsigned char*>(out);
#pragma GCC unroll 4
    for (uint32_t f = 0; f < frames; ++f) {
        uint64_t pair = 0;
        if constexpr (!Fill) std::memcpy(&pair, pairs + 8 * size_t{f}, sizeof pair);
        pair += static_cast<uint64_t>(ReadPoint<Wide>(points, pos >> 16) * weight);
        std::memcpy(pairs + 8 * size_t{f}, &pair, sizeof pair);
        pos += step;
    }
    return pos;
}

// [fill][16-bit][stereo]
static constexpr FrameRun FrameRuns[2][2][2] = {
    {{MixMono<false, false>, MixStereo<false, false>}, {MixMono<true, false>, MixStereo<true, false>}},
    {{MixMono<false, true>, MixStereo<false, true>}, {MixMono<true, true>, MixStereo<true, true>}},
};

void ZSS_MixUnpackStereo(int32_t* buffer, uint32_t frames) {
    unsigned char* pairs = reinterpret_cast<unsigned char*>(buffer);
    for (uint32_t f = 0; f < frames; ++f) {
        uint64_t pair;
        std::memcpy(&pair, pairs + 8 * size_t{f}, sizeof pair);
        pair += (pair << 1) & (uint64_t{1} << 32);  // the low half's sign bit, moved into the high half
        std::memcpy(pairs + 8 * size_t{f}, &pair, sizeof pair);
    }
}

int32_t ZSS_MixBufferValue(const int32_t* buffer, uint32_t index, bool stereo) {
    if (!stereo || index % 2 == 0) return buffer[index];
    // The high half of a pair, with the borrow its negative low half took given back.
    const uint32_t high = static_cast<uint32_t>(buffer[index]);
    return static_cast<int32_t>(high + (static_cast<uint32_t>(buffer[index - 1]) >> 31));
}

// The first voice's frames from `done` on that it did not play.
static void ClearRest(int32_t* buffer, uint32_t done, uint32_t frames, uint32_t channels) {
    if (done < frames) std::memset(buffer + size_t{done} * channels, 0, sizeof(int32_t) * (frames - done) * channels);
}

static bool MixRuns(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo, bool fill, uint32_t& done);

bool ZSS_MixVoiceBlock(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo, bool fill) {
    uint32_t done = 0;
    const bool playing = MixRuns(voice, buffer, frames, stereo, fill, done);
    if (fill) ClearRest(buffer, done, frames, stereo ? 2 : 1);
    return playing;
}

// The voice's runs over the block; `done` counts the frames written.
static bool MixRuns(ZSS_MixVoice& voice, int32_t* buffer, uint32_t frames, bool stereo, bool fill, uint32_t& done) {
    ZSS_MixSpan bounds;
    // A loop with nothing in it plays nothing.
    if (!ZSS_MixSpanOf(voice, bounds)) return true;
    const ZSS_Sample* sample = voice.PlaySample;
    const bool wide = bounds.Wide;
    const bool carriesOvershoot = ZSS_Follows(ZSS_FT2_LOOP_OVERSHOOT);

    const uint8_t* points = reinterpret_cast<const uint8_t*>(sample->DeviceData);
    const uint32_t channels = stereo ? 2 : 1;
    const int64_t scale = wide ? 1 : 256;
    const int64_t weight = stereo ? scale * ((int64_t{voice.VolumeSecond} << 32) + voice.VolumeFirst)
                                  : scale * voice.MixVolume;
    // A silent voice moves on by arithmetic alone: it would add only zeros.
    const bool silent = weight == 0;
    const FrameRun run = FrameRuns[fill][wide][stereo];
    const uint64_t step = (uint64_t{voice.StepWhole} << 16) + voice.StepFraction;
    const ZSS_MixStereoVectorRun vectorRun = stereo && !silent ? ZSS_MixStereoVector(wide, fill, step) : nullptr;
    const uint32_t readable = bounds.Readable;
    const uint32_t end = bounds.End;

    uint64_t fixed;
    bool looped;
    if (!ZSS_MixWalkStart(voice, bounds, fixed, looped)) return false;
    while (done < frames) {
        bool reaches;
        const uint32_t count =
            ZSS_MixRunFrames(static_cast<uint32_t>(fixed >> 16), fixed, step, end, frames - done, reaches);
        if (silent) {
            fixed += count * step;
            if (fill) std::memset(buffer + size_t{done} * channels, 0, sizeof(int32_t) * count * channels);
        } else if (vectorRun != nullptr) {
            fixed = vectorRun(points, fixed, step, buffer + size_t{done} * channels, count, weight, readable);
        } else {
            fixed = run(points, fixed, step, buffer + size_t{done} * channels, count, weight);
        }
        done += count;
        if (!reaches) break;
        // Without a loop the rest of the block gets nothing from this voice. A loop drops the
        // overshoot, or carries it as FT2 does, which keeps a loop shorter than a few steps in tune.
        if (!ZSS_MixRunEnd(voice, bounds, carriesOvershoot, fixed, looped)) return false;
    }
    voice.Position = static_cast<uint32_t>(fixed >> 16);
    voice.PositionFraction = static_cast<uint32_t>(fixed & 0xFFFF);
    return true;
}
