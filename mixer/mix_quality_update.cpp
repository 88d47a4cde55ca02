// The quality path's UpdateVoices. The voice layer's requests go through the system's own
// handling (ZSS_MixApplyRequests), so that positions, steps and weights are the same; what this
// path adds is how a voice sounds: read through the interpolating kernel, scaled by float gains
// that move to a new weight over a ramp, with a cut or restarted voice fading out in a slot of
// its own and an ended sound's last level taken down by a tail. The sums are float, in units
// where 1.0 is the 16-bit output's full scale, so nothing clips before the conversion.
#include <algorithm>
#include <cstring>

#include "core/device.h"
#include "core/engine.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mix_shared.h"

namespace {
// A point times a weight, as the system's mixer scales it, in float units: 16-bit points have a
// scale of 1, 8-bit points of 256, and the sum >> 8 is the 16-bit output.
constexpr float WideUnit = 1.0f / 8388608.0f;   // 2^-23
constexpr float NarrowUnit = 1.0f / 32768.0f;   // 2^-15

void QualityTargets(const ZSS_MixVoice& mix, bool stereo, float (&target)[2]) {
    const bool wide = mix.PlaySample != nullptr && (mix.PlaySample->Flags & ZSS_SMP_16BIT) != 0;
    const float unit = wide ? WideUnit : NarrowUnit;
    if (stereo) {
        target[0] = static_cast<float>(mix.VolumeFirst) * unit;
        target[1] = static_cast<float>(mix.VolumeSecond) * unit;
    } else {
        target[0] = static_cast<float>(mix.MixVolume) * unit;
        target[1] = 0.0f;
    }
}

void QualityRampTo(ZSS_QualitySlot& slot, const float (&target)[2], uint32_t frames) {
    slot.Target[0] = target[0];
    slot.Target[1] = target[1];
    if (frames == 0) {
        slot.Gain[0] = target[0];
        slot.Gain[1] = target[1];
        slot.RampLeft = 0;
        return;
    }
    slot.Delta[0] = (target[0] - slot.Gain[0]) / static_cast<float>(frames);
    slot.Delta[1] = (target[1] - slot.Gain[1]) / static_cast<float>(frames);
    slot.RampLeft = frames;
}

bool QualityAudible(const ZSS_QualitySlot& slot) {
    return slot.Playing && (slot.RampLeft > 0 || slot.Gain[0] != 0.0f || slot.Gain[1] != 0.0f);
}

// Adds the tail's frames [Start, to) of this block.
void QualityRunTail(ZSS_QualityTail& tail, float* mix, uint32_t to, bool stereo) {
    const uint32_t from = tail.Start;
    const uint32_t last = std::min(to, from + tail.Left);
    if (last <= from) return;
    float a = tail.Level[0], b = tail.Level[1];
    if (stereo) {
        for (uint32_t f = from; f < last; ++f) {
            a -= tail.Delta[0];
            b -= tail.Delta[1];
            mix[2 * f] += a;
            mix[2 * f + 1] += b;
        }
    } else {
        for (uint32_t f = from; f < last; ++f) {
            a -= tail.Delta[0];
            mix[f] += a;
        }
    }
    tail.Level[0] = a;
    tail.Level[1] = b;
    tail.Left -= last - from;
    tail.Start = last;
}

// A sound that stops at frame `at` with the output `last`: its level goes down to silence.
void QualityAddTail(ZSS_MixQualityState& q, uint32_t voice, const float (&last)[2], uint32_t at, bool stereo) {
    ZSS_QualityTail& tail = q.Tail[voice];
    QualityRunTail(tail, q.Mix, at, stereo);
    if (tail.Left == 0) tail.Level[0] = tail.Level[1] = 0.0f;
    tail.Level[0] += last[0];
    tail.Level[1] += last[1];
    const float frames = static_cast<float>(q.ChangeRamp);
    tail.Delta[0] = tail.Level[0] / frames;
    tail.Delta[1] = tail.Level[1] / frames;
    tail.Left = q.ChangeRamp;
    tail.Start = std::max(tail.Start, at);
}

// A sound cut by a stop or a new start: with ramping it fades out from where it was.
void QualityLetGo(ZSS_MixQualityState& q, uint32_t voice, const ZSS_MixVoice& before, bool stereo) {
    ZSS_QualitySlot& slot = q.Main[voice];
    const bool audible = QualityAudible(slot);
    slot.Playing = false;
    if (!q.Settings.Ramping || !audible) return;
    ZSS_QualitySlot& fading = q.Fading[voice];
    if (fading.Playing) QualityAddTail(q, voice, fading.Last, 0, stereo);
    fading = slot;
    fading.Mix = before;
    fading.Playing = true;
    const float silence[2] = {0.0f, 0.0f};
    QualityRampTo(fading, silence, q.ChangeRamp);
}

void QualityTakeRequests(ZSS_MixQualityState& q, ZSS_Voice& voice, ZSS_MixVoice& mix, uint32_t index, uint32_t rate,
                         bool stereo) {
    ZSS_QualitySlot& slot = q.Main[index];
    const uint32_t flags = voice.Flags;
    bool started = false;
    if ((flags & ZSS_VF_ACTIVE) && flags > ZSS_VF_ACTIVE) {
        const ZSS_MixVoice before = mix;
        ZSS_MixApplyRequests(voice, mix, rate);
        started = (flags & ZSS_VF_START) != 0;
        if (started || !(voice.Flags & ZSS_VF_ACTIVE)) QualityLetGo(q, index, before, stereo);
    }
    if (!(voice.Flags & ZSS_VF_ACTIVE)) {
        if (slot.Playing) QualityLetGo(q, index, mix, stereo);
        return;
    }
    if (started || slot.ReaderFor != mix.PlaySample) {
        slot.Reader = ZSS_QualityReader{ZSS_MixFindSampleCopy(*q.Copies, mix.PlaySample), false};
        slot.ReaderFor = mix.PlaySample;
    }
    float target[2];
    QualityTargets(mix, stereo, target);
    if (!slot.Playing) {
        // A new sound: from silence over the start ramp, or at once without ramping.
        slot.Playing = true;
        slot.Gain[0] = slot.Gain[1] = 0.0f;
        slot.Last[0] = slot.Last[1] = 0.0f;
        QualityRampTo(slot, target, q.Settings.Ramping ? q.StartRamp : 0);
    } else if (target[0] != slot.Target[0] || target[1] != slot.Target[1]) {
        QualityRampTo(slot, target, q.Settings.Ramping ? q.ChangeRamp : 0);
    }
}

// Adds n frames of a voice's points times its gains, moving along the ramp. (Indexes are size_t
// so that the compiler sees no wrap and vectorises the steady part.)
void QualityAccumulate(float* __restrict mix, const float* __restrict points, uint32_t n, ZSS_QualitySlot& slot,
                       bool stereo) {
    const size_t count = n;
    const size_t ramp = std::min<size_t>(slot.RampLeft, count);
    float g0 = slot.Gain[0], g1 = slot.Gain[1];
    const float d0 = slot.Delta[0], d1 = slot.Delta[1];
    if (stereo) {
        for (size_t f = 0; f < ramp; ++f) {
            g0 += d0;
            g1 += d1;
            mix[2 * f] += points[f] * g0;
            mix[2 * f + 1] += points[f] * g1;
        }
    } else {
        for (size_t f = 0; f < ramp; ++f) {
            g0 += d0;
            mix[f] += points[f] * g0;
        }
    }
    slot.RampLeft -= static_cast<uint32_t>(ramp);
    if (ramp > 0 && slot.RampLeft == 0) {
        g0 = slot.Target[0];
        g1 = slot.Target[1];
    }
    if (stereo) {
        float* __restrict pairs = mix + 2 * ramp;
        const float* __restrict rest = points + ramp;
        for (size_t f = 0; f < count - ramp; ++f) {
            pairs[2 * f] += rest[f] * g0;
            pairs[2 * f + 1] += rest[f] * g1;
        }
    } else {
        for (size_t f = ramp; f < count; ++f) mix[f] += points[f] * g0;
    }
    slot.Gain[0] = g0;
    slot.Gain[1] = g1;
    if (n > 0) {
        slot.Last[0] = points[n - 1] * g0;
        slot.Last[1] = points[n - 1] * g1;
    }
}

// Mixes up to `frames` frames of a slot; returns true when its sample ran out, after `made` frames.
bool QualityMixSlot(ZSS_MixQualityState& q, ZSS_QualitySlot& slot, ZSS_MixVoice& mix, uint32_t frames, bool stereo,
                    uint32_t& made) {
    const bool silent = slot.RampLeft == 0 && slot.Gain[0] == 0.0f && slot.Gain[1] == 0.0f;
    bool ended = false;
    made = ZSS_QualityVoiceBlock(mix, slot.Reader, q.Kernels, silent ? nullptr : q.Voice, frames, ended);
    if (!silent) QualityAccumulate(q.Mix, q.Voice, made, slot, stereo);
    if (silent) slot.Last[0] = slot.Last[1] = 0.0f;
    return ended;
}

// Mid/side: the side is scaled by the separation, 0 for mono and 2 for twice as wide.
void QualitySeparate(float* mix, uint32_t frames, uint16_t percent) {
    const float side = static_cast<float>(percent) / 100.0f;
    for (uint32_t f = 0; f < frames; ++f) {
        const float a = mix[2 * f], b = mix[2 * f + 1];
        const float m = 0.5f * (a + b), s = 0.5f * (a - b) * side;
        mix[2 * f] = m + s;
        mix[2 * f + 1] = m - s;
    }
}

void QualityMixChunk(ZSS_MixQualityState& q, ZSS_MixerStateRecord& state, uint32_t count, uint32_t frames,
                     bool stereo) {
    std::memset(q.Mix, 0, sizeof(float) * frames * (stereo ? 2 : 1));
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_QualitySlot& fading = q.Fading[i];
        if (fading.Playing) {
            uint32_t made = 0;
            const bool ended = QualityMixSlot(q, fading, fading.Mix, std::min(frames, fading.RampLeft), stereo, made);
            if (ended) QualityAddTail(q, i, fading.Last, made, stereo);
            if (ended || fading.RampLeft == 0) fading.Playing = false;
        }
        ZSS_QualitySlot& slot = q.Main[i];
        ZSS_Voice& voice = ZSS_Voices().Table[i];
        if (!slot.Playing || (voice.Flags & ZSS_VF_ACTIVE) == 0) continue;
        uint32_t made = 0;
        if (QualityMixSlot(q, slot, state.MixVoices[i], frames, stereo, made)) {
            ZSS_ClearVoiceFlags(voice, ZSS_VF_ACTIVE);
            slot.Playing = false;
            if (q.Settings.Ramping) QualityAddTail(q, i, slot.Last, made, stereo);
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        QualityRunTail(q.Tail[i], q.Mix, frames, stereo);
        q.Tail[i].Start = 0;
    }
    if (stereo && q.Settings.Separation != 100) QualitySeparate(q.Mix, frames, q.Settings.Separation);
}
}  // namespace

void ZSS_MixQualityUpdateVoices(ZSS_MixerStateRecord& state) {
    ZSS_MixQualityState& q = *state.Quality;
    ZSS_VoiceRecord& voices = ZSS_Voices();
    const uint32_t count = voices.Table == nullptr ? 0 : std::min<uint32_t>(voices.Active, ZSS_MAX_VOICES);
    const bool stereo = (state.OutputFormat & ZSS_CAP_STEREO) != 0;
    for (uint32_t i = 0; i < count; ++i)
        QualityTakeRequests(q, voices.Table[i], state.MixVoices[i], i, state.MixRate, stereo);
    // A block longer than the buffers is mixed in pieces.
    for (uint32_t first = 0; first < state.BlockFrames;) {
        const uint32_t frames = std::min(state.BlockFrames - first, q.Capacity);
        QualityMixChunk(q, state, count, frames, stereo);
        ZSS_MixConvertFloat(state, q.Mix, first, frames, q.Settings.Gain);
        first += frames;
    }
}

void ZSS_MixQualityPassVoices(ZSS_MixerStateRecord& state, uint32_t frames) {
    ZSS_MixQualityState& q = *state.Quality;
    ZSS_VoiceRecord& voices = ZSS_Voices();
    const uint32_t count = voices.Table == nullptr ? 0 : std::min<uint32_t>(voices.Active, ZSS_MAX_VOICES);
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& voice = voices.Table[i];
        ZSS_MixVoice& mix = state.MixVoices[i];
        ZSS_QualitySlot& slot = q.Main[i];
        q.Fading[i].Playing = false;
        q.Tail[i].Left = 0;
        const uint32_t flags = voice.Flags;
        bool started = false;
        if ((flags & ZSS_VF_ACTIVE) && flags > ZSS_VF_ACTIVE) {
            ZSS_MixApplyRequests(voice, mix, state.MixRate);
            started = (flags & ZSS_VF_START) != 0;
        }
        if (!(voice.Flags & ZSS_VF_ACTIVE)) {
            slot.Playing = false;
            continue;
        }
        if (started || slot.ReaderFor != mix.PlaySample) {
            slot.Reader = ZSS_QualityReader{ZSS_MixFindSampleCopy(*q.Copies, mix.PlaySample), false};
            slot.ReaderFor = mix.PlaySample;
        }
        // Silent and steady: the mixed frames before the seek's time ramp to the voice's weights.
        slot.Playing = true;
        slot.Gain[0] = slot.Gain[1] = slot.Target[0] = slot.Target[1] = 0.0f;
        slot.Last[0] = slot.Last[1] = 0.0f;
        slot.RampLeft = 0;
        bool ended = false;
        ZSS_QualityVoiceBlock(mix, slot.Reader, q.Kernels, nullptr, frames, ended);
        if (ended) {
            ZSS_ClearVoiceFlags(voice, ZSS_VF_ACTIVE);
            slot.Playing = false;
        }
    }
}

uint32_t ZSS_MixQualityPreRoll(const ZSS_MixQualityState& q) {
    // A chain of a ramp begun from a wrong gain, the fade of a cut during it and the tail of a
    // sample ending in the fade is the longest: three changes and a start, twice over for margin.
    return 2 * (q.StartRamp + 3 * q.ChangeRamp);
}
