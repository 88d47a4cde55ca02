/*
 * Answers the program's DPMI calls by passing them on: DOS blocks to the block table, vectors to
 * the machine, video interrupts to the BIOS state. Only the region locks are kept here, in a table
 * under DpmiLock that counts repeated locks of the same region.
 */
#include "platform/dos/dpmi.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/dos/bios.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/selectors.h"
#include "platform/machine/clock.h"
#include "platform/machine/vectors.h"

namespace {
// One locked region; a Count of 0 marks the slot as empty.
struct LockRecord {
    uintptr_t Linear;
    uint32_t Size;
    uint32_t Count;
};
constexpr uint32_t MaxLockRecords = 64;
}  // namespace

static std::mutex DpmiLock;
static LockRecord Locks[MaxLockRecords];
static uint32_t LockCalls = 0;

bool ZSS_RunningUnderDpmi() { return true; }

bool ZSS_DpmiGetSegmentBase(uint16_t selector, uintptr_t* base) {
    // The fixed selectors all start at linear 0; a DOS block starts at its segment times 16.
    if (selector == ZSS_CodeSelector() || selector == ZSS_DataSelector() ||
        selector == ZSS_ConventionalSelector() || selector == ZSS_HostCodeSelector()) {
        *base = 0;
        return true;
    }
    uint32_t blockBase, size;
    if (!ZSS_DosBlockBounds(selector, &blockBase, &size)) return false;
    *base = blockBase;
    return true;
}

bool ZSS_DpmiAllocateDosMemory(uint32_t paragraphs, uint16_t* segment, uint16_t* selector, uint32_t* largest) {
    uint32_t available = 0;
    // A count above 0xFFFF is refused before the block table is asked, so the largest size
    // reported is then 0. On success `largest` is left untouched.
    bool ok = paragraphs <= 0xFFFF && ZSS_DosAllocate(paragraphs, segment, selector, &available);
    if (!ok && largest != nullptr) *largest = available;
    return ok;
}

bool ZSS_DpmiFreeDosMemory(uint16_t selector) { return ZSS_DosFree(selector); }

bool ZSS_DpmiGetProtectedVector(uint8_t interrupt, ZSS_ProtectedVector* vector) {
    *vector = machine::GetVector(interrupt);
    return true;
}

bool ZSS_DpmiSetProtectedVector(uint8_t interrupt, ZSS_ProtectedVector vector) {
    machine::SetVector(interrupt, vector);
    return true;
}

ZSS_ProtectedVector ZSS_ProgramVector(ZSS_InterruptHandler handler) {
    return ZSS_MakeVector(ZSS_CodeSelector(), handler);
}

bool ZSS_DpmiLockRegion(uintptr_t linear, uint32_t size) {
    std::lock_guard<std::mutex> lock(DpmiLock);
    // Counted before the outcome is known, so a call that finds the table full is included.
    ++LockCalls;
    LockRecord* empty = nullptr;
    for (LockRecord& r : Locks) {
        if (r.Count > 0 && r.Linear == linear && r.Size == size) {
            ++r.Count;
            return true;
        }
        // The search goes on past an empty slot, because unlocking leaves holes and the region's
        // own record may lie further along; stopping here could give one region two records.
        if (r.Count == 0 && empty == nullptr) empty = &r;
    }
    if (empty == nullptr) return false;
    *empty = LockRecord{linear, size, 1};
    return true;
}

bool ZSS_DpmiUnlockRegion(uintptr_t linear, uint32_t size) {
    std::lock_guard<std::mutex> lock(DpmiLock);
    // Address and size must both match: a region locked as 4096 bytes cannot be unlocked as two
    // halves of 2048.
    for (LockRecord& r : Locks)
        if (r.Count > 0 && r.Linear == linear && r.Size == size) {
            --r.Count;
            return true;
        }
    return false;
}

uint32_t ZSS_DpmiLockedRegionCount() {
    std::lock_guard<std::mutex> lock(DpmiLock);
    uint32_t n = 0;
    // A region locked twice counts as two.
    for (const LockRecord& r : Locks) n += r.Count;
    return n;
}

uint32_t ZSS_DpmiLockCalls() {
    std::lock_guard<std::mutex> lock(DpmiLock);
    return LockCalls;
}

bool ZSS_DpmiSimulateRealModeInterrupt(uint8_t interrupt, ZSS_RealModeRegisters* registers) {
    if (registers == nullptr) return false;
    uint16_t ax = static_cast<uint16_t>(registers->EAX);
    if (interrupt == 0x10) {
        ZSS_BiosVideoInterrupt(ax, static_cast<uint8_t>(registers->EBX));
    } else if (interrupt == 0x2F && ax == 0x1680) {
        // Give the host processor to someone else briefly; AL=0 tells the caller it worked.
        machine::ProgramWait wait;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Only AL is cleared, so AX goes from 1680h to 1600h and the upper half of EAX survives.
        registers->EAX &= 0xFFFFFF00u;
    }
    return true;
}

void ZSS_DpmiReset() {
    // Done before DpmiLock is taken, so the two mutexes are not held together.
    ZSS_DosMemoryReset();
    std::lock_guard<std::mutex> lock(DpmiLock);
    for (LockRecord& r : Locks) r = LockRecord{};
    LockCalls = 0;
}
