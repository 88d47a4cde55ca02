// The emulated 8237 pair as a card sees it: what machine::DmaRead delivers after the driver's
// programming, auto-initialisation, terminal count, and the word channels' addressing.
#include <gtest/gtest.h>

#include <vector>

#include "devices/dos/dma.h"
#include "platform/machine/dma8237.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"
#include "platform/machine/port_bus.h"

namespace {

// Each test starts from a reset machine and a reset DMA controller, with a known pattern in the
// 256 KB from 0x20000 on. TearDown resets the machine again, so a channel left running does not
// reach the next test.
class Dma8237Test : public ::testing::Test {
protected:
    void SetUp() override {
        machine::Reset();
        machine::DmaReset();
        // Neighbouring bytes differ by 7 and bytes 256 apart by 1, so a slip of a few bytes or of
        // a 256-byte block shows up. Physical 0x30010 is i = 0x10010: 0x70 from the product, 0
        // from the shift, so it holds 0x70.
        for (uint32_t i = 0; i < 0x40000; ++i) machine::PhysicalMemory()[0x20000 + i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    }
    void TearDown() override { machine::Reset(); }
    static uint8_t At(uint32_t physical) { return machine::PhysicalMemory()[physical]; }
};

TEST_F(Dma8237Test, PowersOnMaskedAndDeliversNothing) {
    uint8_t out[4];
    for (uint8_t ch = 0; ch < 8; ++ch) {
        EXPECT_TRUE(machine::DmaSnapshot(ch).Masked);
        EXPECT_EQ(machine::DmaRead(ch, out, 4), 0u);
    }
}

TEST_F(Dma8237Test, ByteChannelAutoInitialisesAtTheEndOfTheRegion) {
    // The count register holds one less than the length, so 100 bytes give 99. Mode 0x58 comes
    // back as 0x59 because its low two bits carry the channel number.
    ZSS_ProgramDma(1, 0x30010, 100, 0x58);
    machine::DmaChannelState s = machine::DmaSnapshot(1);
    EXPECT_EQ(s.BaseAddress, 0x0010);
    EXPECT_EQ(s.BaseCount, 99);
    EXPECT_EQ(s.Page, 0x03);
    EXPECT_EQ(s.Mode, 0x59);
    EXPECT_FALSE(s.Masked);
    std::vector<uint8_t> out(250);
    ASSERT_EQ(machine::DmaRead(1, out.data(), 250), 250u);
    for (uint32_t i = 0; i < 250; ++i) ASSERT_EQ(out[i], At(0x30010 + i % 100)) << i;
    // 250 bytes are two full passes of 100 and 50 bytes of a third.
    EXPECT_EQ(machine::DmaCurrentPhysical(1), 0x30010u + 50);
    // The status register reports the terminal count once.
    EXPECT_EQ(machine::In8(0x08) & 0x02, 0x02);
    EXPECT_EQ(machine::In8(0x08) & 0x02, 0x00);
    // The current address reads back low byte first through the flip-flop.
    machine::Out8(0x0C, 0);
    EXPECT_EQ(machine::In8(0x02), 0x10 + 50);
    EXPECT_EQ(machine::In8(0x02), 0x00);
}

TEST_F(Dma8237Test, WordChannelAddressesWordsInItsPage) {
    // A word channel counts in words: 0x30010 / 2 = 0x18008, of which the address register keeps
    // 0x8008. The lost bit is physical bit 16, so the page is 0x02 and not 0x03: 0x20000 + 2 *
    // 0x8008 = 0x30010. The 7296 bytes are 3648 words, hence 3647.
    ZSS_ProgramDma(5, 0x30010, 7296, 0x58);
    machine::DmaChannelState s = machine::DmaSnapshot(5);
    EXPECT_EQ(s.BaseAddress, 0x8008);
    EXPECT_EQ(s.BaseCount, 3647);
    EXPECT_EQ(s.Page, 0x02);
    std::vector<uint8_t> out(2 * 3650);
    ASSERT_EQ(machine::DmaRead(5, out.data(), 3650), 3650u);
    for (uint32_t i = 0; i < 2 * 3648; ++i) ASSERT_EQ(out[i], At(0x30010 + i)) << i;
    EXPECT_EQ(out[2 * 3648], At(0x30010));  // wrapped to the start of the region
}

TEST_F(Dma8237Test, SingleTransferStopsAndMasksAtTerminalCount) {
    // 0x48 is 0x58 without the auto-initialise bit, so a request for 16 gets the 10 bytes there
    // are.
    ZSS_ProgramDma(3, 0x20000, 10, 0x48);
    uint8_t out[16];
    EXPECT_EQ(machine::DmaRead(3, out, 16), 10u);
    EXPECT_TRUE(machine::DmaSnapshot(3).Masked);
    EXPECT_EQ(machine::DmaRead(3, out, 16), 0u);
}

TEST_F(Dma8237Test, OnlyReadTransfersFeedACardAndMaskingStopsThem) {
    ZSS_ProgramDma(1, 0x20000, 10, 0x54);  // a write transfer: device to memory
    uint8_t out[4];
    EXPECT_EQ(machine::DmaRead(1, out, 4), 0u);
    ZSS_ProgramDma(1, 0x20000, 10, 0x58);
    EXPECT_EQ(machine::DmaRead(1, out, 4), 4u);
    ZSS_MaskDma(1);
    EXPECT_EQ(machine::DmaRead(1, out, 4), 0u);
    // Master clear masks the whole controller; the page registers survive it.
    ZSS_ProgramDma(2, 0x20000, 10, 0x58);
    machine::Out8(0x0D, 0);
    EXPECT_TRUE(machine::DmaSnapshot(2).Masked);
    EXPECT_EQ(machine::DmaSnapshot(2).Page, 0x02);
}

TEST_F(Dma8237Test, AddressesBeyondConventionalMemoryReadAsOpenBus) {
    // Programmed by hand: channel 1 is masked first and unmasked last, so it cannot run half
    // loaded. The write to 0x0C makes the next byte the low one; a count of 3 means 4 bytes.
    machine::Out8(0x0A, 0x05);
    machine::Out8(0x0C, 0);
    machine::Out8(0x0B, 0x59);
    machine::Out8(0x83, 0x20);  // 2 MB
    machine::Out8(0x02, 0);
    machine::Out8(0x02, 0);
    machine::Out8(0x03, 3);
    machine::Out8(0x03, 0);
    machine::Out8(0x0A, 0x01);
    uint8_t out[4] = {};
    ASSERT_EQ(machine::DmaRead(1, out, 4), 4u);
    for (uint8_t b : out) EXPECT_EQ(b, 0xFF);
}

}  // namespace
