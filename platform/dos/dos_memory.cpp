/*
 * Hands out conventional memory from a fixed table of blocks, all guarded by one mutex. An entry's
 * index determines its selector, and free space is not recorded anywhere: ZSS_DosAllocate finds it
 * by walking the gaps between used blocks. IndexOf and NextUsedStart take no lock themselves, so
 * their callers must hold it.
 */
#include "platform/dos/dos_memory.h"

#include <mutex>

namespace {
struct Block {
    bool Used;
    uint16_t Segment;
    uint32_t Paragraphs;
};
constexpr uint32_t MaxBlocks = 32;
// The low 64 KB stand for the vector table, the BIOS data area and DOS itself.
constexpr uint32_t FirstSegment = 0x1000;
constexpr uint32_t EndSegment = 0xA000;
constexpr uint16_t FirstBlockSelector = 0x0100;
}  // namespace

static std::mutex DosMemoryLock;
static Block Blocks[MaxBlocks];

static uint16_t SelectorOf(uint32_t index) { return static_cast<uint16_t>(FirstBlockSelector + 8 * index); }

static int IndexOf(uint16_t selector) {
    // 0x0110 is entry 2; 0x0114 falls between two selectors and is refused, as is the selector of
    // a freed block.
    if (selector < FirstBlockSelector || (selector - FirstBlockSelector) % 8 != 0) return -1;
    uint32_t index = (selector - FirstBlockSelector) / 8u;
    if (index >= MaxBlocks || !Blocks[index].Used) return -1;
    return static_cast<int>(index);
}

// The first used block at or after `segment`, as its start; EndSegment when none.
static uint32_t NextUsedStart(uint32_t segment, uint32_t* end) {
    uint32_t best = EndSegment;
    *end = EndSegment;
    // Entries are in no address order, so the whole table is searched for the lowest start.
    for (const Block& b : Blocks)
        if (b.Used && b.Segment >= segment && b.Segment < best) {
            best = b.Segment;
            *end = b.Segment + b.Paragraphs;
        }
    return best;
}

void ZSS_DosMemoryReset() {
    std::lock_guard<std::mutex> lock(DosMemoryLock);
    for (Block& b : Blocks) b = Block{};
}

bool ZSS_DosAllocate(uint32_t paragraphs, uint16_t* segment, uint16_t* selector, uint32_t* largest) {
    std::lock_guard<std::mutex> lock(DosMemoryLock);
    uint32_t biggest = 0;
    int freeEntry = -1;
    for (uint32_t i = 0; i < MaxBlocks && freeEntry < 0; ++i)
        if (!Blocks[i].Used) freeEntry = static_cast<int>(i);
    uint32_t at = FirstSegment;
    // With blocks at 0x1000 (0x100 long) and 0x1400 (0x200 long), a request for 0x400 passes the
    // 0x300 gap at 0x1100 and is placed at 0x1600. After the last block usedEnd is EndSegment,
    // which ends the walk.
    while (at < EndSegment) {
        uint32_t usedEnd;
        uint32_t usedStart = NextUsedStart(at, &usedEnd);
        uint32_t gap = usedStart - at;
        if (gap > biggest) biggest = gap;
        // A request for zero paragraphs never matches, so it fails and reports the largest gap.
        if (paragraphs > 0 && gap >= paragraphs && freeEntry >= 0) {
            Blocks[freeEntry] = Block{true, static_cast<uint16_t>(at), paragraphs};
            *segment = static_cast<uint16_t>(at);
            *selector = SelectorOf(static_cast<uint32_t>(freeEntry));
            return true;
        }
        at = usedEnd;
    }
    // With the table full no size could succeed, whatever the gaps, so 0 is reported.
    if (largest != nullptr) *largest = freeEntry >= 0 ? biggest : 0;
    return false;
}

bool ZSS_DosFree(uint16_t selector) {
    std::lock_guard<std::mutex> lock(DosMemoryLock);
    int index = IndexOf(selector);
    if (index < 0) return false;
    // The entry, and with it the selector, can be given to a later allocation.
    Blocks[index].Used = false;
    return true;
}

bool ZSS_DosBlockBounds(uint16_t selector, uint32_t* base, uint32_t* size) {
    std::lock_guard<std::mutex> lock(DosMemoryLock);
    int index = IndexOf(selector);
    if (index < 0) return false;
    *base = static_cast<uint32_t>(Blocks[index].Segment) * 16u;
    *size = Blocks[index].Paragraphs * 16u;
    return true;
}

uint32_t ZSS_DosBlockCount() {
    std::lock_guard<std::mutex> lock(DosMemoryLock);
    uint32_t n = 0;
    for (const Block& b : Blocks) n += b.Used ? 1 : 0;
    return n;
}
