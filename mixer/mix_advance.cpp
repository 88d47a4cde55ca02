// Voices moved on without mixing, for seeking: each active voice's position follows the block
// routine's own stepping, loop and end rules (ZSS_MixVoiceBlock, with the same walk of
// mix_voice_span.h), so that a block mixed afterwards starts exactly where a mixed run would have
// started it. Inside a loop the rest of the block is worked out in fewer steps: FT2's carried
// overshoot makes it a remainder, and the system's dropped overshoot leaves one of two step
// counts per turn, chosen by a comparison where the mixer divides.
#include <algorithm>

#include "core/engine.h"
#include "core/rules.h"
#include "core/voice.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mix_shared.h"
#include "mixer/mix_voice.h"
#include "mixer/mix_voice_span.h"
#include "mixer/mixer.h"

namespace {
// A step this large could carry a position past 32 bits, which the block routine wraps; such a
// voice goes turn by turn.
constexpr uint64_t LargestQuickStep = uint64_t{1} << 40;

// 64-bit division, in 32 bits where both fit (the common case of a block's turns), which the
// processor divides faster.
uint64_t Quotient(uint64_t n, uint64_t d) {
    if ((n | d) >> 32 == 0) return static_cast<uint32_t>(n) / static_cast<uint32_t>(d);
    return n / d;
}
uint64_t Remainder(uint64_t n, uint64_t d) {
    if ((n | d) >> 32 == 0) return static_cast<uint32_t>(n) % static_cast<uint32_t>(d);
    return n % d;
}

// The loop [start, end) in 16.16 points, from a position inside it, over `frames` frames.
uint64_t RestOfLoop(uint64_t fixed, uint64_t step, uint32_t loopStart, uint32_t end, uint32_t frames, bool carries) {
    const uint64_t base = uint64_t{loopStart} << 16;
    const uint64_t span = uint64_t{end - loopStart} << 16;
    uint64_t rel = fixed - base;
    if (carries) return base + (rel + frames * step) % span;
    // The overshoot is dropped at each turn: a turn starts at the loop's start with the
    // fraction the last step left, and takes ceil((span - fraction) / step) steps. That
    // fraction is below `limit`, so a turn takes `most` steps, or one less from a fraction at
    // or above `fewer`; only a voice that started past its loop's end comes in above it.
    uint32_t left = frames;
    const uint64_t limit = step < 65536 ? step : 65536;
    if (rel >= limit) {
        const uint64_t steps = Quotient(span - rel - 1, step) + 1;
        if (steps > left) return base + rel + left * step;
        rel = (rel + steps * step) & 0xFFFF;
        left -= static_cast<uint32_t>(steps);
        if (left == 0) return base + rel;
    }
    const uint64_t most = Quotient(span - 1, step) + 1;
    if (step <= 65536) {
        // A turn's overshoot is below a step, and the next turn starts from it: the fraction
        // moves on by `d` modulo the step at every turn, so k turns take
        // (k x span - first + k-th fraction) / step steps, and the turns that fit are counted
        // at once.
        const uint64_t d = most * step - span;
        const uint64_t turns = Quotient(left * step + rel, span);
        const uint64_t last = Remainder(rel + turns * d, step);
        const uint64_t used = Quotient(turns * span - rel + last, step);
        return base + last + (left - used) * step;
    }
    const uint64_t fewer = span - (most - 1) * step;
    if (fewer >= limit) {
        // Every turn takes `most` steps.
        const uint64_t turns = left / most;
        rel = (rel + turns * most * step) & 0xFFFF;
        left -= static_cast<uint32_t>(turns * most);
        return base + rel + left * step;
    }
    // Turn by turn: a turn's fraction comes only of the low 16 bits of its steps' travel. While
    // `most` frames are left every turn ends within them.
    const uint32_t moveMost = static_cast<uint32_t>(most * step) & 0xFFFF;
    const uint32_t moveFewer = static_cast<uint32_t>((most - 1) * step) & 0xFFFF;
    uint32_t fraction = static_cast<uint32_t>(rel);
    while (left >= most) {
        const bool shorter = fraction >= fewer;
        fraction = (fraction + (shorter ? moveFewer : moveMost)) & 0xFFFF;
        left -= static_cast<uint32_t>(shorter ? most - 1 : most);
    }
    // Fewer than `most` left: one more turn only of `most - 1` steps, which then ends the frames.
    if (fraction >= fewer && left == most - 1) return base + ((fraction + moveFewer) & 0xFFFF);
    return base + fraction + left * step;
}

}  // namespace

bool ZSS_MixAdvanceVoice(ZSS_MixVoice& voice, uint32_t frames) {
    ZSS_MixSpan bounds;
    if (!ZSS_MixSpanOf(voice, bounds)) return true;
    const uint32_t end = bounds.End;
    const uint32_t loopStart = bounds.LoopStart;
    const bool carries = ZSS_Follows(ZSS_FT2_LOOP_OVERSHOOT);
    const uint64_t step = (uint64_t{voice.StepWhole} << 16) + voice.StepFraction;

    uint64_t fixed;
    bool looped;
    if (!ZSS_MixWalkStart(voice, bounds, fixed, looped)) return false;
    uint32_t done = 0;
    while (done < frames) {
        bool reaches;
        const uint32_t count =
            ZSS_MixRunFrames(static_cast<uint32_t>(fixed >> 16), fixed, step, end, frames - done, reaches);
        fixed += count * step;
        done += count;
        if (!reaches) break;
        if (!ZSS_MixRunEnd(voice, bounds, carries, fixed, looped)) return false;
        if (bounds.Loops && done < frames && step != 0 && step < LargestQuickStep) {
            fixed = RestOfLoop(fixed, step, loopStart, end, frames - done, carries);
            break;
        }
    }
    voice.Position = static_cast<uint32_t>(fixed >> 16);
    voice.PositionFraction = static_cast<uint32_t>(fixed & 0xFFFF);
    return true;
}

namespace {
// At most this many frames wait, so that a loop's arithmetic (frames x step) stays in 64 bits.
constexpr uint32_t MostPending = uint32_t{1} << 20;

uint64_t StepOf(const ZSS_MixVoice& voice) { return (uint64_t{voice.StepWhole} << 16) + voice.StepFraction; }

uint64_t FixedOf(const ZSS_MixVoice& voice) {
    return (uint64_t{voice.Position} << 16) | (voice.PositionFraction & 0xFFFF);
}

// The voice's distance to its end (16.16) from where it stands, worked out once per position:
// no wrap or end comes within it, and the block routine adds its steps. 0 where the walk does
// something else first (a position at or past the end, no data).
uint64_t RoomOf(ZSS_MixerStateRecord& state, uint32_t i) {
    const uint32_t bit = 1u << i;
    if (state.PassRoomKnown & bit) return state.PassRoom[i];
    ZSS_MixVoice& voice = state.MixVoices[i];
    ZSS_MixSpan bounds;
    const bool readable = ZSS_MixSpanOf(voice, bounds);
    const uint64_t room = readable && voice.Position < bounds.End ? (uint64_t{bounds.End} << 16) - FixedOf(voice) : 0;
    state.PassRoom[i] = room;
    state.PassRoomKnown |= bit;
    return room;
}

void MoveOwed(ZSS_MixerStateRecord& state, uint32_t i) {
    ZSS_MixVoice& voice = state.MixVoices[i];
    const uint64_t owed = state.PassOwed[i];
    const uint32_t pending = state.PassPending[i];
    state.PassRoomKnown &= ~(1u << i);
    if (owed != 0) {
        // Short of the end: the sum of the steps, as the block routine adds them.
        state.PassOwed[i] = 0;
        const uint64_t fixed = FixedOf(voice) + owed;
        voice.Position = static_cast<uint32_t>(fixed >> 16);
        voice.PositionFraction = static_cast<uint32_t>(fixed & 0xFFFF);
    }
    if (pending == 0) return;
    state.PassPending[i] = 0;
    if (!ZSS_MixAdvanceVoice(voice, pending)) ZSS_ClearVoiceFlags(ZSS_Voices().Table[i], ZSS_VF_ACTIVE);
}

// Moves the voice by what it owes; most voices of most blocks owe nothing.
inline void Settle(ZSS_MixerStateRecord& state, uint32_t i) {
    if ((state.PassOwed[i] | state.PassPending[i]) != 0) MoveOwed(state, i);
}

// Before the voice's step changes: the frames it owes at its old step join the distance it owes,
// when all of them stay short of its end; else it moves on now.
void Fold(ZSS_MixerStateRecord& state, uint32_t i) {
    const uint32_t pending = state.PassPending[i];
    if (pending == 0) return;
    const ZSS_MixVoice& voice = state.MixVoices[i];
    const uint64_t step = StepOf(voice);
    if (step < LargestQuickStep && voice.PlaySample != nullptr) {
        // pending < 2^20 and step < 2^40: no overflow. A distance past the sample's bytes (a
        // short loop's turns) settles at once, without the room worked out: settling is always
        // exact, folding only spares the work.
        const uint64_t owed = state.PassOwed[i] + pending * step;
        if (owed < (uint64_t{voice.PlaySample->Length} << 16) && owed < RoomOf(state, i)) {
            state.PassOwed[i] = owed;
            state.PassPending[i] = 0;
            return;
        }
    }
    Settle(state, i);
}
}  // namespace

void ZSS_MixAdvanceVoices(uint32_t frames) {
    if (!ZSS_Mixer().Ready || frames == 0) return;
    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    if (state.Quality != nullptr) return ZSS_MixQualityPassVoices(state, frames);
    ZSS_Voice* const table = ZSS_Voices().Table;
    const uint32_t count = table == nullptr ? 0 : std::min<uint32_t>(ZSS_Voices().Active, ZSS_MAX_VOICES);
    state.PassVoices = std::max(state.PassVoices, count);
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& voice = table[i];
        uint32_t flags = voice.Flags;
        if ((flags & ZSS_VF_ACTIVE) == 0) {
            Settle(state, i);
            continue;
        }
        // The requests as the block update takes them; a new step or start first moves the
        // voice by the frames its old step still owes (a rate asked again keeps its step).
        // Levels wait for the pass's end: only starts, stops and rates act now.
        if (flags & (ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_FREQUENCY)) {
            if (flags & (ZSS_VF_STOP | ZSS_VF_START)) {
                Settle(state, i);
                state.PassRoomKnown &= ~(1u << i);  // a start moves it, perhaps to another sample
            } else if (voice.Frequency != state.MixVoices[i].PlayFrequency) {
                Fold(state, i);
            } else if (ZSS_Voices().LevelsDeferred || (flags & (ZSS_VF_VOLUME | ZSS_VF_PANNING)) == 0) {
                // The rate asked again: its step is the one the voice has, and nothing else is
                // taken over now.
                ZSS_ClearVoiceFlags(voice, ZSS_VF_FREQUENCY);
                flags = 0;
            }
            if (flags != 0) ZSS_MixApplyRequests(voice, state.MixVoices[i], state.MixRate);
            if ((voice.Flags & ZSS_VF_ACTIVE) == 0) continue;
        }
        const uint32_t pending = state.PassPending[i] + frames;
        state.PassPending[i] = pending;
        const uint64_t step = StepOf(state.MixVoices[i]);
        if (pending >= MostPending || step >= LargestQuickStep) {
            Settle(state, i);
            continue;
        }
        // A sample without a loop moves when its frames reach its end, where it stops: in the
        // block that takes it there, as mixing would.
        const ZSS_Sample* sample = state.MixVoices[i].PlaySample;
        if (sample != nullptr && (sample->Flags & ZSS_SMP_LOOP) == 0 &&
            state.PassOwed[i] + pending * step >= RoomOf(state, i))
            Settle(state, i);
    }
}

void ZSS_MixSettleVoices() {
    if (!ZSS_Mixer().Ready) return;
    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
    for (uint32_t i = 0; i < state.PassVoices; ++i) Settle(state, i);
    state.PassVoices = 0;
    state.PassRoomKnown = 0;
}
