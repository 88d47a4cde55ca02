// Padded copies of the samples for the quality path's interpolating kernels, which read points on
// both sides of a position. A copy has silence before the first point, and after a sample without
// a loop; after a loop's end it has the loop again, so that a kernel reads across the loop point
// as the loop sounds. A voice that has wrapped at least once reads from a second pass of the loop
// (LoopedOffset points on), where the points before the loop's start are its end, not the points
// before it. The copies sit beside the sample's own DeviceData, which the system's mixer keeps
// reading; a sample without a copy is played with the nearest point.
#pragma once
#include <cstdint>

#include "module/module.h"

struct ZSS_SampleCopy {
    const ZSS_Sample* Sample;
    uint8_t* Block;          // the allocation
    const uint8_t* Points;   // point 0; ZSS_SINC_MAX_REACH points are readable on either side
    uint32_t LoopedOffset;   // points added to the position of a voice that has wrapped
};

// A copy per loaded sample, kept sorted by the sample's address.
struct ZSS_SampleCopies {
    ZSS_SampleCopy* Items = nullptr;
    uint32_t Count = 0;
    uint32_t Capacity = 0;
};

// Makes the copy of a sample that the device has just loaded (its DeviceData and ping-pong
// LoopEnd set). False when memory ran out: the sample then plays with the nearest point.
bool ZSS_MixCopySample(ZSS_SampleCopies& copies, const ZSS_Sample* sample);
// Frees the sample's copy, if it has one; the list itself is freed with its last copy.
void ZSS_MixDropSampleCopy(ZSS_SampleCopies& copies, const ZSS_Sample* sample);
// The sample's copy, or null. No allocation: the periodic path asks once per started note.
const ZSS_SampleCopy* ZSS_MixFindSampleCopy(const ZSS_SampleCopies& copies, const ZSS_Sample* sample);
