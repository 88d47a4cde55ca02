/*
 * Routes each port access through a one-byte owner index per port into a small table of claims,
 * which hold the chip's routines and context. Claiming fills the table entry before publishing its
 * index, so an access that sees the index also sees the entry. Word accesses try the chip's word
 * routine first and otherwise split into two byte accesses.
 */
#include "platform/machine/port_bus.h"

#include <atomic>
#include <mutex>

namespace machine {

namespace {
struct Claim {
    const PortChip* Chip;
    void* Context;
    uint32_t Ports;  // ports still pointing here; 0 = free entry
};
// Must stay below 256, because an owner index is stored in a uint8_t.
constexpr uint32_t MaxClaims = 64;
}  // namespace

// Claims change under the lock; accesses read the port's owner without it, so a chip's routine
// never runs under a bus-wide lock (chips keep their own).
static std::mutex BusLock;
static Claim Claims[MaxClaims + 1];  // entry 0: unclaimed
static std::atomic<uint8_t> Owners[65536];

bool ClaimPorts(uint16_t first, uint32_t count, const PortChip* chip, void* context) {
    if (chip == nullptr || count == 0 || first + count > 65536) return false;
    std::lock_guard<std::mutex> lock(BusLock);
    for (uint32_t p = first; p < first + count; ++p)
        if (Owners[p].load(std::memory_order_relaxed) != 0) return false;
    uint32_t entry = 1;
    while (entry <= MaxClaims && Claims[entry].Ports != 0) ++entry;
    if (entry > MaxClaims) return false;
    Claims[entry] = Claim{chip, context, count};
    for (uint32_t p = first; p < first + count; ++p)
        Owners[p].store(static_cast<uint8_t>(entry), std::memory_order_release);
    return true;
}

void ReleasePorts(uint16_t first, uint32_t count) {
    std::lock_guard<std::mutex> lock(BusLock);
    for (uint32_t p = first; p < first + count && p < 65536; ++p) {
        uint8_t entry = Owners[p].load(std::memory_order_relaxed);
        if (entry == 0) continue;
        Owners[p].store(0, std::memory_order_release);
        // The entry can be reused once its last port is given back; releasing 8 of 16 ports leaves
        // it taken with a count of 8.
        --Claims[entry].Ports;
    }
}

static const Claim* Owner(uint16_t port) {
    uint8_t entry = Owners[port].load(std::memory_order_acquire);
    return entry == 0 ? nullptr : &Claims[entry];
}

uint8_t In8(uint16_t port) {
    const Claim* c = Owner(port);
    if (c == nullptr || c->Chip->In8 == nullptr) return 0xFF;
    return c->Chip->In8(c->Context, port);
}

void Out8(uint16_t port, uint8_t value) {
    const Claim* c = Owner(port);
    if (c == nullptr || c->Chip->Out8 == nullptr) return;
    c->Chip->Out8(c->Context, port, value);
}

uint16_t In16(uint16_t port) {
    const Claim* c = Owner(port);
    if (c != nullptr && c->Chip->In16 != nullptr) return c->Chip->In16(c->Context, port);
    uint8_t low = In8(port);
    // The cast wraps port 0xFFFF to 0. This port's owner is looked up afresh, so it may be another
    // chip.
    uint8_t high = In8(static_cast<uint16_t>(port + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

void Out16(uint16_t port, uint16_t value) {
    const Claim* c = Owner(port);
    if (c != nullptr && c->Chip->Out16 != nullptr) {
        c->Chip->Out16(c->Context, port, value);
        return;
    }
    // Low byte first: 0x1234 writes 0x34 to the port, then 0x12 to the next one.
    Out8(port, static_cast<uint8_t>(value));
    Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace machine
