/*
 * Checks how the port bus routes byte and word accesses, using a small chip of four bytes that
 * records the ports written to. Ports without a chip read as all ones, and a word access becomes
 * two byte accesses, the lower port first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine/port_bus.h"

namespace {
struct Latch {
    uint8_t Bytes[4] = {0x11, 0x22, 0x33, 0x44};
    std::vector<uint16_t> Writes;
};
// Masking with 3 gives the offset because the range claimed starts at a multiple of four.
uint8_t LatchIn(void* c, uint16_t port) { return static_cast<Latch*>(c)->Bytes[port & 3]; }
void LatchOut(void* c, uint16_t port, uint8_t v) {
    Latch* l = static_cast<Latch*>(c);
    l->Bytes[port & 3] = v;
    l->Writes.push_back(port);
}
const machine::PortChip LatchChip = {LatchIn, LatchOut, nullptr, nullptr};
}  // namespace

TEST(PortBus, UnclaimedPortsReadAllOnesAndIgnoreWrites) {
    for (uint16_t port : std::initializer_list<uint16_t>{0x000, 0x220, 0x388, 0xFFFF}) {
        machine::Out8(port, 0x12);
        machine::Out16(port, 0x3456);
        EXPECT_EQ(machine::In8(port), 0xFF) << port;
        EXPECT_EQ(machine::In16(port), 0xFFFF) << port;
    }
}

TEST(PortBus, ClaimedPortsReachTheirChipAndWordsSplitIntoBytes) {
    Latch latch;
    ASSERT_TRUE(machine::ClaimPorts(0x2A0, 4, &LatchChip, &latch));
    // Sharing only 0x2A3 is enough for a refusal, and 0x2A4 stays unclaimed too, as the read
    // further down shows.
    EXPECT_FALSE(machine::ClaimPorts(0x2A3, 2, &LatchChip, &latch));  // overlaps
    EXPECT_EQ(machine::In8(0x2A1), 0x22);
    EXPECT_EQ(machine::In16(0x2A2), 0x4433);
    machine::Out16(0x2A0, 0xBEEF);
    EXPECT_EQ(latch.Bytes[0], 0xEF);
    EXPECT_EQ(latch.Bytes[1], 0xBE);
    EXPECT_EQ(latch.Writes, (std::vector<uint16_t>{0x2A0, 0x2A1}));
    // A word at the last claimed port takes its high byte from the empty bus.
    EXPECT_EQ(machine::In16(0x2A3), 0xFF44);
    EXPECT_EQ(machine::In8(0x2A4), 0xFF);
    machine::ReleasePorts(0x2A0, 4);
    EXPECT_EQ(machine::In8(0x2A1), 0xFF);
    EXPECT_TRUE(machine::ClaimPorts(0x2A3, 2, &LatchChip, &latch));
    // The claim was given a pointer to the local latch, so it must end before the test does.
    machine::ReleasePorts(0x2A3, 2);
}
