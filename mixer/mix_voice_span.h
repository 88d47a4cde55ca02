// What the mixer's voice walks share: where a voice's sample lets it play, how far a run goes
// before it reaches the end, and where a loop takes it on. The mixing loop, the quality path and
// the seek's arithmetic advance all walk a voice this way, so that they agree point for point.
#pragma once
#include <algorithm>
#include <cstdint>

#include "mixer/mixer.h"

// The sample's bounds in points.
struct ZSS_MixSpan {
    bool Wide;
    bool Loops;
    uint32_t Readable;      // points behind DeviceData: an unrolled copy ends with its loop
    uint32_t End;           // the first point at or beyond the voice's EndByte
    uint32_t LoopStart;
    uint32_t LengthPoints;
};

// Sets the voice's EndByte and the bounds; false when nothing may be read: no data handed over by
// ZSS_MixLoadSample, or a loop with nothing in it.
inline bool ZSS_MixSpanOf(ZSS_MixVoice& voice, ZSS_MixSpan& span) {
    const ZSS_Sample* sample = voice.PlaySample;
    if (sample == nullptr || sample->DeviceData == 0) return false;
    span.Wide = (sample->Flags & ZSS_SMP_16BIT) != 0;
    span.Loops = (sample->Flags & ZSS_SMP_LOOP) != 0;
    const uint32_t shift = span.Wide ? 1 : 0;
    voice.EndByte = span.Loops ? sample->LoopEnd : sample->Length;
    const uint32_t dataBytes = (sample->Flags & ZSS_SMP_PINGPONG) ? sample->LoopEnd : sample->Length;
    span.Readable = dataBytes >> shift;
    // A 16-bit end on an odd byte would leave half a point.
    span.End = std::min((voice.EndByte >> shift) + (voice.EndByte & shift), span.Readable);
    span.LoopStart = sample->LoopStart >> shift;
    span.LengthPoints = sample->Length >> shift;
    return !(span.Loops && span.LoopStart >= span.End);
}

// The frames of a run of at most `left` from `fixed` (16.16, whole part `pos`); `reaches` when its
// last advance reaches End. A position already past End (a start offset there) runs one frame.
inline uint32_t ZSS_MixRunFrames(uint32_t pos, uint64_t fixed, uint64_t step, uint32_t end, uint32_t left,
                                 bool& reaches) {
    reaches = pos >= end;
    if (reaches) return 1;
    if (step == 0) return left;
    const uint64_t distance = (uint64_t{end} << 16) - fixed;
    // Short blocks mostly end before the voice's end: that needs a multiplication, not a division.
    uint64_t span;
    if (!__builtin_mul_overflow(uint64_t{left}, step, &span) && span < distance) return left;
    reaches = true;
    return static_cast<uint32_t>((distance - 1) / step + 1);
}

// Where a position at or past End goes on within the loop: the overshoot carried into it (FT2) or
// dropped.
inline uint32_t ZSS_MixLoopedPosition(const ZSS_MixSpan& span, uint32_t pos, bool carriesOvershoot) {
    return carriesOvershoot ? span.LoopStart + (pos - span.End) % (span.End - span.LoopStart) : span.LoopStart;
}

// A walk's start in 16.16: a start offset past the points behind DeviceData counts as having
// reached the end, which a loop answers at its start (`looped` then set). False for a sample
// without a loop, the voice then at the sample's end.
inline bool ZSS_MixWalkStart(ZSS_MixVoice& voice, const ZSS_MixSpan& span, uint64_t& fixed, bool& looped) {
    uint32_t pos = voice.Position;
    looped = pos >= span.Readable;
    if (looped) {
        if (!span.Loops) {
            voice.Position = span.LengthPoints;
            return false;
        }
        pos = span.LoopStart;
    }
    fixed = (uint64_t{pos} << 16) | (voice.PositionFraction & 0xFFFF);
    return true;
}

// After a run that reached End: `fixed` on within the loop (`looped` set when it wrapped), or
// false for a sample without one, the voice then left at its end with the run's fraction. The
// position is 32 bits wide: a huge step wraps it as the per-frame arithmetic would.
inline bool ZSS_MixRunEnd(ZSS_MixVoice& voice, const ZSS_MixSpan& span, bool carriesOvershoot, uint64_t& fixed,
                          bool& looped) {
    uint32_t pos = static_cast<uint32_t>(fixed >> 16);
    const uint32_t frac = static_cast<uint32_t>(fixed & 0xFFFF);
    looped = pos >= span.End;
    if (looped) {
        if (!span.Loops) {
            voice.Position = span.LengthPoints;
            voice.PositionFraction = frac;
            return false;
        }
        pos = ZSS_MixLoopedPosition(span, pos, carriesOvershoot);
    }
    fixed = (uint64_t{pos} << 16) | frac;
    return true;
}
