/*
 * Keeps the padded sample copies in one array ordered by sample address, so that lookup, insertion
 * and removal share a binary search. Making a copy first drops the sample's earlier one, then
 * makes room, builds the block and shifts later entries up to insert it. Each entry owns its
 * block, which is freed on removal.
 */
#include "mixer/mix_sample_copy.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mixer/mix_sinc_table.h"

// Room past the last point a kernel may read, and a little for the vector kernels' loads.
static constexpr uint32_t CopyPad = ZSS_SINC_MAX_REACH + 8;

// Gives the first entry whose address is not below the sample's. That may be another sample's
// entry or one past the last, so lookup and removal compare before using it.
static ZSS_SampleCopy* CopySlot(const ZSS_SampleCopies& copies, const ZSS_Sample* sample) {
    ZSS_SampleCopy* end = copies.Items + copies.Count;
    return std::lower_bound(copies.Items, end, sample,
                            [](const ZSS_SampleCopy& c, const ZSS_Sample* s) { return c.Sample < s; });
}

// The result points into the array, so it holds only until an insertion or removal moves the
// entries.
const ZSS_SampleCopy* ZSS_MixFindSampleCopy(const ZSS_SampleCopies& copies, const ZSS_Sample* sample) {
    if (copies.Count == 0 || sample == nullptr) return nullptr;
    const ZSS_SampleCopy* at = CopySlot(copies, sample);
    return at != copies.Items + copies.Count && at->Sample == sample ? at : nullptr;
}

// The padded points of a loaded sample, laid out as mix_sample_copy.h says.
static bool BuildSampleCopy(const ZSS_Sample& sample, ZSS_SampleCopy& copy) {
    if (sample.DeviceData == 0) return false;
    const bool wide = (sample.Flags & ZSS_SMP_16BIT) != 0;
    const uint32_t shift = wide ? 1 : 0;
    const size_t pointSize = wide ? 2 : 1;
    const bool loops = (sample.Flags & ZSS_SMP_LOOP) != 0;
    // The points the system's mixer reads, as it bounds them (mix_voice.cpp).
    const uint32_t dataBytes = (sample.Flags & ZSS_SMP_PINGPONG) ? sample.LoopEnd : sample.Length;
    // A ping-pong sample's DeviceData is the unrolled block, which runs to the extended LoopEnd,
    // so Length does not bound it.
    const uint32_t readable = dataBytes >> shift;
    const uint32_t endByte = loops ? sample.LoopEnd : sample.Length;
    // A 16-bit end on an odd byte rounds up: byte 7 gives 4 points, or 3 when only 3 are readable.
    const uint32_t end = std::min((endByte >> shift) + (endByte & shift), readable);
    const uint32_t loopStart = sample.LoopStart >> shift;
    const uint32_t loopLength = loops && loopStart < end ? end - loopStart : 0;
    // The smallest multiple of the loop length that is at least 64: a loop of 10 points gives 70.
    // Whole passes keep a position's place in the loop.
    const uint32_t offset = loopLength == 0 ? 0 : (ZSS_SINC_MAX_REACH + loopLength - 1) / loopLength * loopLength;
    const uint64_t after = uint64_t{offset} + CopyPad;
    const uint64_t points = uint64_t{ZSS_SINC_MAX_REACH} + end + after;
    if (points > UINT32_MAX) return false;

    // The zeroes are the silence before point 0 and, without a loop, past the end.
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(points), pointSize));
    if (block == nullptr) return false;
    uint8_t* zero = block + size_t{ZSS_SINC_MAX_REACH} * pointSize;
    std::memcpy(zero, reinterpret_cast<const uint8_t*>(sample.DeviceData), size_t{end} * pointSize);
    if (loopLength != 0) {
        for (uint64_t j = 0; j < after; ++j)
            std::memcpy(zero + (end + j) * pointSize, zero + (loopStart + j % loopLength) * pointSize, pointSize);
    }
    copy = ZSS_SampleCopy{&sample, block, zero, offset};
    return true;
}

bool ZSS_MixCopySample(ZSS_SampleCopies& copies, const ZSS_Sample* sample) {
    if (sample == nullptr) return false;
    ZSS_MixDropSampleCopy(copies, sample);
    // Tested after the drop, which may have freed the array and reset Capacity.
    if (copies.Count == copies.Capacity) {
        const uint32_t capacity = copies.Capacity == 0 ? 64 : copies.Capacity * 2;
        auto* items = static_cast<ZSS_SampleCopy*>(std::realloc(copies.Items, sizeof(ZSS_SampleCopy) * capacity));
        if (items == nullptr) return false;
        copies.Items = items;
        copies.Capacity = capacity;
    }
    ZSS_SampleCopy copy{};
    if (!BuildSampleCopy(*sample, copy)) return false;
    // Searched after the realloc, which may have moved the array.
    ZSS_SampleCopy* at = CopySlot(copies, sample);
    std::memmove(at + 1, at, sizeof(ZSS_SampleCopy) * static_cast<size_t>(copies.Items + copies.Count - at));
    *at = copy;
    ++copies.Count;
    return true;
}

void ZSS_MixDropSampleCopy(ZSS_SampleCopies& copies, const ZSS_Sample* sample) {
    if (copies.Count == 0) return;
    ZSS_SampleCopy* at = CopySlot(copies, sample);
    if (at != copies.Items + copies.Count && at->Sample == sample) {
        std::free(at->Block);
        std::memmove(at, at + 1, sizeof(ZSS_SampleCopy) * static_cast<size_t>(copies.Items + copies.Count - at - 1));
        --copies.Count;
    }
    if (copies.Count == 0) {
        std::free(copies.Items);
        copies = ZSS_SampleCopies{};
    }
}
