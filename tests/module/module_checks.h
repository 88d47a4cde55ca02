// What every loaded module must satisfy, however damaged its file: the player and the devices
// rely on it without checking.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "module/module.h"

// Bytes the module holds in pattern and sample data.
inline std::size_t CheckTrustworthy(const ZSS_Module* m) {
    std::size_t bytes = 0;
    unsigned sum = 0;  // touches every byte, so a sanitizer sees any bad block
    EXPECT_TRUE(ZSS_IsModule(m));
    EXPECT_GE(m->PatternCount, 1);
    EXPECT_LE(m->PatternCount, 254);
    EXPECT_LE(m->InstrumentCount, 128);
    EXPECT_LE(m->SongLength, 256);
    EXPECT_GE(m->ChannelCount, 1);
    for (unsigned i = 0; i < m->SongLength; ++i) EXPECT_LE(m->Orders[i], m->PatternCount) << "order " << i;
    for (unsigned i = 0; i <= m->PatternCount; ++i) {
        const ZSS_Pattern* p = m->Patterns[i];
        EXPECT_LE(p->RowCount, 256);
        EXPECT_EQ(p->Data == nullptr, p->DataSize == 0) << "pattern " << i;
        for (uint32_t b = 0; b < p->DataSize; ++b) sum += p->Data[b];
        bytes += p->DataSize;
    }
    for (unsigned i = 0; i < m->InstrumentCount; ++i) {
        const ZSS_Instrument* ins = m->Instruments[i];
        EXPECT_LE(ins->SampleCount, 16);
        for (const ZSS_Envelope* e : {&ins->VolumeEnvelope, &ins->PanningEnvelope}) {
            EXPECT_LE(e->PointCount, 12);
            if (e->Flags & ZSS_ENV_ON) {
                EXPECT_GE(e->PointCount, 1);
            }
            if (e->Flags & ZSS_ENV_LOOP) {
                EXPECT_LT(e->LoopStartPoint, e->PointCount);
                EXPECT_LT(e->LoopEndPoint, e->PointCount);
            }
            for (int k = 1; k < e->PointCount; ++k) EXPECT_NE(e->Points[k].Tick, e->Points[k - 1].Tick);
        }
        for (unsigned s = 0; s < ins->SampleCount; ++s) {
            const ZSS_Sample* smp = ins->Samples[s];
            EXPECT_EQ(smp->Data == nullptr, smp->Length == 0);
            EXPECT_LE(smp->LoopEnd, smp->Length);
            EXPECT_LE(smp->LoopStart, smp->LoopEnd);
            if (smp->Flags & (ZSS_SMP_LOOP | ZSS_SMP_PINGPONG)) {
                EXPECT_GT(smp->LoopEnd, smp->LoopStart);
            }
            if (smp->Flags & ZSS_SMP_PINGPONG) {
                EXPECT_TRUE(smp->Flags & ZSS_SMP_LOOP);
            }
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
