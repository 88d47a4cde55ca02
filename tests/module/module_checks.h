// What every loaded module must satisfy, however damaged its file: the player and the devices
// rely on it without checking.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "module/module.h"

// Bytes the module holds in pattern and sample data.
inline std::size_t CheckTrustworthy(const ZSS_Module* m) {
    std::size_t bytes = 0;
    unsigned sum = 0;  // touches every byte, so a sanitizer sees any bad block
    // EXPECT_ macros don't stop the function, so one broken rule is reported and the walk goes on
    // to the next.
    EXPECT_TRUE(ZSS_IsModule(m));
    EXPECT_GE(m->PatternCount, 1);
    EXPECT_LE(m->PatternCount, 254);
    EXPECT_LE(m->InstrumentCount, 128);
    EXPECT_LE(m->SongLength, 256);
    EXPECT_GE(m->ChannelCount, 1);
    // An entry may equal PatternCount, because one extra pattern is stored after the counted ones.
    // With two patterns, 0, 1 and 2 are all valid entries.
    for (unsigned i = 0; i < m->SongLength; ++i) EXPECT_LE(m->Orders[i], m->PatternCount) << "order " << i;
    // The bound is inclusive to take in that extra pattern, so its bytes are part of the returned
    // total as well.
    for (unsigned i = 0; i <= m->PatternCount; ++i) {
        const ZSS_Pattern* p = m->Patterns[i];
        EXPECT_LE(p->RowCount, 256);
        // Data is null exactly when there are no bytes, so a reader may test either one.
        EXPECT_EQ(p->Data == nullptr, p->DataSize == 0) << "pattern " << i;
        for (uint32_t b = 0; b < p->DataSize; ++b) sum += p->Data[b];
        bytes += p->DataSize;
    }
    for (unsigned i = 0; i < m->InstrumentCount; ++i) {
        const ZSS_Instrument* ins = m->Instruments[i];
        EXPECT_LE(ins->SampleCount, ZSS_MAX_INSTRUMENT_SAMPLES);
        // The second table exists only when the samples outgrow the slots in the instrument
        // record; a smaller instrument must leave it null.
        EXPECT_EQ(ins->MoreSamples != nullptr, ins->SampleCount > ZSS_MAX_SAMPLES);
        for (const ZSS_Envelope* e : {&ins->VolumeEnvelope, &ins->PanningEnvelope}) {
            EXPECT_LE(e->PointCount, 12);
            if (e->Flags & ZSS_ENV_ON) {
                EXPECT_GE(e->PointCount, 1);
            }
            // Loop points are indices into Points. With three points the highest valid index is 2,
            // and an envelope without points can't carry the loop flag.
            if (e->Flags & ZSS_ENV_LOOP) {
                EXPECT_LT(e->LoopStartPoint, e->PointCount);
                EXPECT_LT(e->LoopEndPoint, e->PointCount);
            }
            // Only neighbours are compared, and only for inequality: ticks 0, 5, 3 would pass, 0,
            // 5, 5 would not.
            for (int k = 1; k < e->PointCount; ++k) EXPECT_NE(e->Points[k].Tick, e->Points[k - 1].Tick);
        }
        for (unsigned s = 0; s < ins->SampleCount; ++s) {
            const ZSS_Sample* smp = ZSS_InstrumentSample(ins, s);
            EXPECT_NE(smp, nullptr);
            // The expectation above doesn't leave the loop, so this keeps the lines below from
            // reading through a null pointer.
            if (smp == nullptr) continue;
            EXPECT_EQ(smp->Data == nullptr, smp->Length == 0);
            // LoopEnd is exclusive and counted in bytes, so a loop over a whole 8-byte sample ends
            // at 8.
            EXPECT_LE(smp->LoopEnd, smp->Length);
            EXPECT_LE(smp->LoopStart, smp->LoopEnd);
            // A looping sample needs at least one byte between its points. Without a loop flag,
            // equal points such as 0 and 0 are allowed.
            if (smp->Flags & (ZSS_SMP_LOOP | ZSS_SMP_PINGPONG)) {
                EXPECT_GT(smp->LoopEnd, smp->LoopStart);
            }
            if (smp->Flags & ZSS_SMP_PINGPONG) {
                EXPECT_TRUE(smp->Flags & ZSS_SMP_LOOP);
            }
            // Offsets are in bytes even for 16-bit samples, so an odd one would split a word.
            // Length isn't held to this: a trailing odd byte may remain.
            if (smp->Flags & ZSS_SMP_16BIT) {
                EXPECT_EQ(smp->LoopStart % 2, 0u);
                EXPECT_EQ(smp->LoopEnd % 2, 0u);
            }
            for (uint32_t b = 0; b < smp->Length; ++b) sum += smp->Data[b];
            bytes += smp->Length;
        }
    }
    (void)sum;
    return bytes;
}

// Two modules hold the same song: every field, cell and sample point alike.
inline void ExpectSameModule(const ZSS_Module* a, const ZSS_Module* b) {
    // ASSERT_ returns from this function on failure, which keeps the code below from using
    // something that isn't a module.
    ASSERT_TRUE(ZSS_IsModule(a));
    ASSERT_TRUE(ZSS_IsModule(b));
    EXPECT_EQ(a->Name.View(), b->Name.View());
    EXPECT_EQ(a->ChannelCount, b->ChannelCount);
    EXPECT_EQ(a->SongLength, b->SongLength);
    EXPECT_EQ(a->RestartPosition, b->RestartPosition);
    EXPECT_EQ(a->DefaultTempo, b->DefaultTempo);
    EXPECT_EQ(a->DefaultBpm, b->DefaultBpm);
    // The whole array is compared, so entries beyond SongLength have to match too.
    EXPECT_EQ(std::memcmp(a->Orders, b->Orders, sizeof a->Orders), 0);
    // The loop indexes both modules by the first one's count, so unequal counts must end the
    // comparison here.
    ASSERT_EQ(a->PatternCount, b->PatternCount);
    for (unsigned i = 0; i <= a->PatternCount; ++i) {
        SCOPED_TRACE(testing::Message() << "pattern " << i);
        const ZSS_Pattern* p = a->Patterns[i];
        const ZSS_Pattern* q = b->Patterns[i];
        EXPECT_EQ(p->RowCount, q->RowCount);
        // Must be fatal: memcmp reads this many bytes from both sides. At size zero it is skipped,
        // since Data is then null.
        ASSERT_EQ(p->DataSize, q->DataSize);
        EXPECT_EQ(p->DataSize == 0 || std::memcmp(p->Data, q->Data, p->DataSize) == 0, true);
    }
    ASSERT_EQ(a->InstrumentCount, b->InstrumentCount);
    for (unsigned i = 0; i < a->InstrumentCount; ++i) {
        SCOPED_TRACE(testing::Message() << "instrument " << i + 1);
        const ZSS_Instrument* x = a->Instruments[i];
        const ZSS_Instrument* y = b->Instruments[i];
        // Everything before the sample references.
        EXPECT_EQ(std::memcmp(x, y, offsetof(ZSS_Instrument, Samples)), 0);
        // The sample references are addresses and differ between two loaded modules, so the
        // samples are compared by content, fetched through ZSS_InstrumentSample to reach both
        // tables.
        ASSERT_EQ(x->SampleCount, y->SampleCount);
        for (unsigned s = 0; s < x->SampleCount; ++s) {
            SCOPED_TRACE(testing::Message() << "sample " << s);
            const ZSS_Sample* u = ZSS_InstrumentSample(x, s);
            const ZSS_Sample* v = ZSS_InstrumentSample(y, s);
            ASSERT_NE(u, nullptr);
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(std::memcmp(u->Name, v->Name, sizeof u->Name), 0);
            EXPECT_EQ(u->LoopStart, v->LoopStart);
            EXPECT_EQ(u->LoopEnd, v->LoopEnd);
            EXPECT_EQ(u->DefaultVolume, v->DefaultVolume);
            EXPECT_EQ(u->Finetune, v->Finetune);
            EXPECT_EQ(u->Flags, v->Flags);
            EXPECT_EQ(u->DefaultPanning, v->DefaultPanning);
            EXPECT_EQ(u->RelativeNote, v->RelativeNote);
            ASSERT_EQ(u->Length, v->Length);
            EXPECT_EQ(u->Length == 0 || std::memcmp(u->Data, v->Data, u->Length) == 0, true);
        }
    }
}
