// Per player tick: fade-out, the volume and panning envelopes and the auto-vibrato of every
// sounding voice.
#include <algorithm>

#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "core/voice_access.h"
#include "player/player.h"

namespace {
// Where one voice stands on one envelope.
struct EnvelopeWalk {
    uint8_t& Point;
    uint16_t& Tick;
    uint8_t& Value;
    bool HoldsAtSustain;  // the sustain point still holds the walk on this tick
    bool Released;        // the voice's key is released
    bool StaysOnceHeld;   // a hold at the sustain point lasts past the release (FT2's panning)
};

// The tick count of a walk that has held at its sustain point for good: no segment is that long,
// the ticks being 16-bit.
constexpr uint16_t kHeldForGood = 0xFFFF;
}  // namespace

// Whether the loop is taken at its end point p. The system's loop never jumps from the sustain
// point's index; FT2's does, unless the sustain flag is on and the key released, so that a loop
// ending on the sustain point loops while the key is held and runs on after the release.
static bool TakesLoop(const ZSS_Envelope& e, uint32_t p, bool released) {
    if (!ZSS_Follows(ZSS_FT2_ENVELOPE_LOOP_AT_SUSTAIN)) return p != e.SustainPoint;
    return !((e.Flags & ZSS_ENV_SUSTAIN) && p == e.SustainPoint && released);
}

// The value `t` ticks into a segment of `d` ticks from y0 to y1. FT2 steps by the segment's slope in
// 256ths, rounded towards zero once per segment, and shows the whole part of the sum, so a falling
// segment shows one less than the exact walk wherever that has a fraction (FT2's recording in
// openmpt-test_Porta-Pickup: 64, 51, 38, 25, 12, 0 for 64 to 0 over five ticks).
static int64_t EnvelopeSegmentValue(int32_t y0, int32_t y1, uint32_t t, int32_t d) {
    // 64 bits: damaged files may carry 16-bit values, whose product with a tick overflows 32.
    if (ZSS_Follows(ZSS_FT2_ENVELOPE_ROUNDING)) {
        int64_t step = static_cast<int64_t>(y1 - y0) * 256 / d;
        return (static_cast<int64_t>(y0) * 256 + static_cast<int64_t>(t) * step) >> 8;
    }
    return y0 + static_cast<int64_t>(t) * (y1 - y0) / d;
}

// Advances one envelope by one tick and leaves its value in walk.Value; false when it has none.
// Files are normalised on loading, but the record may come from anywhere: an envelope without
// points counts as off, a loop start past the points is never jumped to, and a segment of length 0
// takes no tick of its own (the walk goes on to the next point within the same tick, taking the
// loop at most once per tick, so a loop made only of such segments is passed through).
static bool StepEnvelope(const ZSS_Envelope& e, EnvelopeWalk& walk) {
    uint32_t count = e.PointCount < ZSS_MAX_ENVELOPE_POINTS ? e.PointCount : ZSS_MAX_ENVELOPE_POINTS;
    if (count == 0) return false;
    bool loops = (e.Flags & ZSS_ENV_LOOP) && e.LoopStartPoint < count;
    bool jumped = false;
    if (walk.Tick == kHeldForGood) {
        uint32_t p = walk.Point < count ? walk.Point : count - 1;
        walk.Value = static_cast<uint8_t>(e.Points[p].Value);
        return true;
    }
    // Each pass finishes the tick or moves on by one point, and the loop is taken once at most: at
    // most twice the points in passes.
    for (uint32_t pass = 0; pass <= 2 * ZSS_MAX_ENVELOPE_POINTS; ++pass) {
        uint32_t p = walk.Point;
        uint32_t t = walk.Tick;
        // The jump happens on the tick that would show the loop end, which therefore never sounds;
        // a loop end on the sustain index never jumps, not even after release (but see TakesLoop).
        if (t == 0 && loops && !jumped && p == e.LoopEndPoint && TakesLoop(e, p, walk.Released)) {
            p = e.LoopStartPoint;
            jumped = true;
        }
        if (p + 1 >= count) {
            p = count - 1;
            walk.Point = static_cast<uint8_t>(p);
            walk.Value = static_cast<uint8_t>(e.Points[p].Value);
            return true;
        }
        int32_t x0 = e.Points[p].Tick, y0 = e.Points[p].Value;
        int32_t x1 = e.Points[p + 1].Tick, y1 = e.Points[p + 1].Value;
        int32_t d = x1 >= x0 ? x1 - x0 : x0 - x1;
        bool holds = walk.HoldsAtSustain && (e.Flags & ZSS_ENV_SUSTAIN) && t == 0 && p == e.SustainPoint;
        if (d == 0 && !holds) {
            walk.Point = static_cast<uint8_t>(p + 1);
            walk.Tick = 0;
            continue;
        }
        walk.Point = static_cast<uint8_t>(p);
        walk.Value = static_cast<uint8_t>(d == 0 ? y0 : EnvelopeSegmentValue(y0, y1, t, d));
        if (holds) {
            if (walk.StaysOnceHeld && !walk.Released) walk.Tick = kHeldForGood;
            return true;
        }
        if (++t >= static_cast<uint32_t>(d)) {
            t = 0;
            walk.Point = static_cast<uint8_t>(p + 1);
        }
        walk.Tick = static_cast<uint16_t>(t);
        return true;
    }
    walk.Value = static_cast<uint8_t>(e.Points[walk.Point < count ? walk.Point : count - 1].Value);
    return true;
}

// `ticks` steps of StepEnvelope (at least one), passing at once the steps that change nothing but
// the tick within a segment, and, on the last point or held at the sustain point (after whose
// first step nothing changes), the steps that change nothing at all.
static void StepEnvelopeTicks(const ZSS_Envelope& e, EnvelopeWalk& walk, uint32_t ticks) {
    const uint32_t count = e.PointCount < ZSS_MAX_ENVELOPE_POINTS ? e.PointCount : ZSS_MAX_ENVELOPE_POINTS;
    const bool loops = (e.Flags & ZSS_ENV_LOOP) && e.LoopStartPoint < count;
    while (ticks > 1) {
        const uint32_t p = walk.Point, t = walk.Tick;
        if (t == kHeldForGood) break;
        const bool jumps = t == 0 && loops && p == e.LoopEndPoint && TakesLoop(e, p, walk.Released);
        if (!jumps && count != 0) {
            if (p + 1 == count) break;
            if (p + 1 < count) {
                const int32_t x0 = e.Points[p].Tick, x1 = e.Points[p + 1].Tick;
                const uint32_t d = static_cast<uint32_t>(x1 >= x0 ? x1 - x0 : x0 - x1);
                const bool holds = walk.HoldsAtSustain && (e.Flags & ZSS_ENV_SUSTAIN) && t == 0 && p == e.SustainPoint;
                if (holds) break;
                if (t + 1 < d) {
                    const uint32_t skip = std::min(ticks - 1, d - 1 - t);
                    walk.Tick = static_cast<uint16_t>(t + skip);
                    ticks -= skip;
                    continue;
                }
            }
        }
        StepEnvelope(e, walk);
        --ticks;
    }
    StepEnvelope(e, walk);
}

// The voice's walks on its envelopes. The volume envelope leaves its sustain point once the key
// is released. The panning envelope never passes its sustain point, released or not; FT2's passes
// it when the key is released before it gets there, and once held there stays for good.
static EnvelopeWalk VolumeWalk(ZSS_Voice& v) {
    const bool released = (v.Flags & ZSS_VF_RELEASED) != 0;
    return EnvelopeWalk{v.VolumeEnvelopePoint, v.VolumeEnvelopeTick, v.EnvelopeVolume, !released, released, false};
}

static EnvelopeWalk PanningWalk(ZSS_Voice& v) {
    const bool released = (v.Flags & ZSS_VF_RELEASED) != 0;
    const bool ft2 = ZSS_Follows(ZSS_FT2_PANNING_SUSTAIN_RELEASE);
    return EnvelopeWalk{v.PanningEnvelopePoint, v.PanningEnvelopeTick, v.EnvelopePanning, !ft2 || !released, released,
                        ft2};
}

void ZSS_CatchUpEnvelopes(ZSS_Voice& v) {
    const uint32_t ticks = v.EnvelopeTicksOwed;
    if (ticks == 0) return;
    v.EnvelopeTicksOwed = 0;
    if (v.Instrument == nullptr) return;
    const ZSS_Instrument& ins = *v.Instrument;
    // An envelope without points steps nothing.
    if ((ins.VolumeEnvelope.Flags & ZSS_ENV_ON) && ins.VolumeEnvelope.PointCount != 0) {
        EnvelopeWalk walk = VolumeWalk(v);
        StepEnvelopeTicks(ins.VolumeEnvelope, walk, ticks);
    }
    if ((ins.PanningEnvelope.Flags & ZSS_ENV_ON) && ins.PanningEnvelope.PointCount != 0) {
        EnvelopeWalk walk = PanningWalk(v);
        StepEnvelopeTicks(ins.PanningEnvelope, walk, ticks);
    }
}

static void FadeOut(ZSS_Voice& v, const ZSS_Instrument& ins) {
    if (!(v.Flags & ZSS_VF_RELEASED)) return;
    if (v.FadeoutVolume > ins.Fadeout) {
        v.FadeoutVolume = static_cast<uint16_t>(v.FadeoutVolume - ins.Fadeout);
        ZSS_SetVoiceFlags(v, ZSS_VF_VOLUME);
    } else {
        // FT2 leaves the voice running, silent until an instrument number restarts the fade-out
        // (libxm-test_instrument-fadeout, butano_mj_totsnuk01; ft2_rules_test FADE_OUT_KEEPS_VOICE).
        v.FadeoutVolume = 0;
        ZSS_SetVoiceFlags(v, ZSS_Follows(ZSS_FT2_FADE_OUT_KEEPS_VOICE) ? ZSS_VF_VOLUME : ZSS_VF_STOP);
    }
}

// The instrument's wave at a position, -256..255; the sine's first half is negative, lowering the
// period so that the pitch goes up first. Types as FT2 numbers them: sine, square, ramp up, ramp
// down (the ramps on FT2's coarser steps of two positions); unknown types play the sine.
static int32_t AutoVibratoWave(uint8_t type, uint8_t position) {
    switch (type) {
        case 1:
            return position >= 128 ? 255 : -255;
        case 2:
            return ((((position >> 1) + 64) & 127) - 64) * 4;
        case 3:
            return (((64 - (position >> 1)) & 127) - 64) * 4;
        default: {
            int32_t s = ZSS_VibratoTable[position & 127];
            return position >= 128 ? s : -s;
        }
    }
}

static void AutoVibrato(ZSS_Voice& v, const ZSS_Instrument& ins) {
    if (ins.AutoVibratoDepth == 0) return;
    int32_t offset = ins.AutoVibratoDepth * AutoVibratoWave(ins.AutoVibratoType, v.AutoVibratoPosition) / 256;
    v.AutoVibratoPosition = static_cast<uint8_t>(v.AutoVibratoPosition + ins.AutoVibratoRate);
    if (ins.AutoVibratoSweep > v.AutoVibratoSweepCount) {
        offset = offset * v.AutoVibratoSweepCount / ins.AutoVibratoSweep;
        ++v.AutoVibratoSweepCount;
    }
    v.AutoVibratoOffset = static_cast<int16_t>(offset);
    ZSS_SetVoiceFlags(v, ZSS_VF_FREQUENCY);
}

void ZSS_UpdateEnvelopes() {
    const bool deferred = ZSS_Voices().LevelsDeferred;
    ZSS_Voice* const table = ZSS_Voices().Table;
    for (uint32_t i = 0, n = ZSS_WalkedVoiceCount(); i < n; ++i) {
        ZSS_Voice& v = table[i];
        if (v.Instrument == nullptr || !(v.Flags & ZSS_VF_ACTIVE)) continue;
        const ZSS_Instrument& ins = *v.Instrument;
        FadeOut(v, ins);
        if (deferred) {
            // Nothing heard comes of the envelopes' values until the levels settle: the ticks
            // are counted, with the flags each step would set.
            const bool volume = (ins.VolumeEnvelope.Flags & ZSS_ENV_ON) && ins.VolumeEnvelope.PointCount != 0;
            const bool panning = (ins.PanningEnvelope.Flags & ZSS_ENV_ON) && ins.PanningEnvelope.PointCount != 0;
            if (volume || panning) {
                ++v.EnvelopeTicksOwed;
                ZSS_SetVoiceFlags(v, (volume ? ZSS_VF_VOLUME : 0) | (panning ? ZSS_VF_PANNING : 0));
            }
            AutoVibrato(v, ins);
            continue;
        }
        if (ins.VolumeEnvelope.Flags & ZSS_ENV_ON) {
            EnvelopeWalk walk = VolumeWalk(v);
            if (StepEnvelope(ins.VolumeEnvelope, walk)) ZSS_SetVoiceFlags(v, ZSS_VF_VOLUME);
        }
        if (ins.PanningEnvelope.Flags & ZSS_ENV_ON) {
            EnvelopeWalk walk = PanningWalk(v);
            if (StepEnvelope(ins.PanningEnvelope, walk)) ZSS_SetVoiceFlags(v, ZSS_VF_PANNING);
        }
        AutoVibrato(v, ins);
    }
}

// Moves one envelope to a tick position: the segment holding it, or the last point past its end.
static void PlaceEnvelope(const ZSS_Envelope& e, uint16_t position, uint8_t& point, uint16_t& tick) {
    uint32_t count = e.PointCount < ZSS_MAX_ENVELOPE_POINTS ? e.PointCount : ZSS_MAX_ENVELOPE_POINTS;
    point = 0;
    tick = 0;
    for (uint32_t p = 0; p + 1 < count; ++p) {
        if (position < e.Points[p + 1].Tick) {
            point = static_cast<uint8_t>(p);
            tick = static_cast<uint16_t>(position > e.Points[p].Tick ? position - e.Points[p].Tick : 0);
            return;
        }
        point = static_cast<uint8_t>(p + 1);
    }
}

// Effect Lxx. The next envelope step shows the value at that tick. FT2 moves the panning envelope
// only when the volume envelope has its sustain flag, and songs rely on it.
void ZSS_SetVoiceEnvelopePosition(uint32_t voice, uint16_t position) {
    ZSS_Voice* v = ZSS_VoiceAt(voice);
    if (v == nullptr || v->Instrument == nullptr) return;
    ZSS_CatchUpEnvelopes(*v);
    const ZSS_Instrument& ins = *v->Instrument;
    if (ins.VolumeEnvelope.Flags & ZSS_ENV_ON)
        PlaceEnvelope(ins.VolumeEnvelope, position, v->VolumeEnvelopePoint, v->VolumeEnvelopeTick);
    if ((ins.VolumeEnvelope.Flags & ZSS_ENV_SUSTAIN) && (ins.PanningEnvelope.Flags & ZSS_ENV_ON))
        PlaceEnvelope(ins.PanningEnvelope, position, v->PanningEnvelopePoint, v->PanningEnvelopeTick);
}
