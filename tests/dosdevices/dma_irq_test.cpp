// The driver side of DMA and the interrupt controllers, against ports that record every access.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "devices/dos/dma.h"
#include "devices/dos/irq.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dpmi.h"
#include "platform/dos/selectors.h"
#include "core/platform.h"
#include "platform/machine/machine.h"
#include "platform/machine/port_bus.h"

namespace {

using Write = std::pair<uint16_t, uint8_t>;

// Writes keeps the order of the port writes, and Values the last byte at each port. Reads return
// that byte and leave no entry, which lets a read-modify-write of an interrupt mask work as on
// real ports.
struct Recorder {
    std::vector<Write> Writes;
    uint8_t Values[256] = {};
};
Recorder Ports;

uint8_t RecordIn(void*, uint16_t port) { return Ports.Values[port & 0xFF]; }
void RecordOut(void*, uint16_t port, uint8_t value) {
    Ports.Writes.push_back({port, value});
    Ports.Values[port & 0xFF] = value;
}
const machine::PortChip RecordingChip = {RecordIn, RecordOut, nullptr, nullptr};

class DriverPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine::Reset();
        Ports = Recorder{};
        // The ranges cover both DMA controllers, their page registers and both interrupt
        // controllers. All lie below 0x100, so indexing Values by the low byte of the port cannot
        // mix two of them up.
        for (auto [first, count] : {std::pair{0x00, 0x10}, {0x20, 2}, {0x81, 0x0F}, {0xA0, 2}, {0xC0, 0x20}}) {
            machine::ReleasePorts(static_cast<uint16_t>(first), static_cast<uint32_t>(count));
            ASSERT_TRUE(machine::ClaimPorts(static_cast<uint16_t>(first), static_cast<uint32_t>(count), &RecordingChip, nullptr));
        }
    }
    void TearDown() override { machine::Reset(); }
};

TEST_F(DriverPortsTest, ProgramsChannelsOneAndFiveInRegisterOrder) {
    ZSS_ProgramDma(5, 0x30010, 7296, 0x58);
    EXPECT_EQ(Ports.Writes, (std::vector<Write>{{0xD4, 0x05}, {0xD8, 0x05}, {0xD6, 0x59}, {0x8B, 0x02},
                                                {0xC4, 0x08}, {0xC4, 0x80}, {0xC6, 0x3F}, {0xC6, 0x0E},
                                                {0xD4, 0x01}}));
    Ports.Writes.clear();
    ZSS_ProgramDma(1, 0x30010, 1744, 0x5B);  // the channel bits of the mode are replaced
    EXPECT_EQ(Ports.Writes, (std::vector<Write>{{0x0A, 0x05}, {0x0C, 0x05}, {0x0B, 0x59}, {0x83, 0x03},
                                                {0x02, 0x10}, {0x02, 0x00}, {0x03, 0xCF}, {0x03, 0x06},
                                                {0x0A, 0x01}}));
}

TEST_F(DriverPortsTest, IgnoresChannelsAboveSevenAndEmptyLengths) {
    ZSS_ProgramDma(8, 0x30010, 7296, 0x58);
    ZSS_ProgramDma(1, 0x30010, 0, 0x58);
    // One byte is zero words, and the register holds the count minus one, so programming it would
    // ask for 65536 words.
    ZSS_ProgramDma(5, 0x30010, 1, 0x58);  // half a word
    EXPECT_TRUE(Ports.Writes.empty());
}

TEST_F(DriverPortsTest, MaskClearsTheFlipFlopThenMasks) {
    ZSS_MaskDma(5);
    ZSS_MaskDma(9);  // taken as channel 1
    EXPECT_EQ(Ports.Writes, (std::vector<Write>{{0xD8, 0}, {0xD4, 0x05}, {0x0C, 0}, {0x0A, 0x05}}));
}

TEST_F(DriverPortsTest, IrqTenUsesBothControllersAndTheCascade) {
    // Starting with every line masked makes each cleared bit visible: 0xFF without bit 2 is 0xFB,
    // and IRQ 5 then takes bit 5 away to give 0xDB.
    Ports.Values[0x21] = 0xFF;
    Ports.Values[0xA1] = 0xFF;
    ZSS_EnableIrq(10);
    EXPECT_EQ(Ports.Values[0xA1], 0xFB);
    EXPECT_EQ(Ports.Values[0x21], 0xFB);
    ZSS_DisableIrq(10);
    EXPECT_EQ(Ports.Values[0xA1], 0xFF);
    EXPECT_EQ(Ports.Values[0x21], 0xFB);  // the cascade stays open
    ZSS_EnableIrq(5);
    EXPECT_EQ(Ports.Values[0x21], 0xDB);
    ZSS_DisableIrq(5);
    EXPECT_EQ(Ports.Values[0x21], 0xFB);
    Ports.Writes.clear();
    ZSS_EnableIrq(16);
    EXPECT_TRUE(Ports.Writes.empty());
}

TEST(IrqVectors, MapBothControllers) {
    EXPECT_EQ(ZSS_IrqVectors[0], 0x08);
    EXPECT_EQ(ZSS_IrqVectors[5], 0x0D);
    EXPECT_EQ(ZSS_IrqVectors[7], 0x0F);
    EXPECT_EQ(ZSS_IrqVectors[8], 0x70);
    EXPECT_EQ(ZSS_IrqVectors[10], 0x72);
    EXPECT_EQ(ZSS_IrqVectors[15], 0x77);
}

TEST(DmaBuffer, RegionNeverCrossesAPage) {
    // The DMA address counter does not carry into the page register, so a region must stay inside
    // 64 KB. If 0x4000 bytes from the block's start would cross, the region moves up by 0x4000:
    // 0x2C010 would end at 0x30010, past 0x30000, so 0x30010 becomes its start.
    EXPECT_EQ(ZSS_DmaRegionOf(0x2C000), 0x2C000u);  // ends exactly on the boundary
    EXPECT_EQ(ZSS_DmaRegionOf(0x2C010), 0x30010u);
    EXPECT_EQ(ZSS_DmaRegionOf(0x20000), 0x20000u);
    EXPECT_EQ(ZSS_DmaRegionOf(0x2FFF0), 0x33FF0u);
}

TEST(DmaBuffer, AllocatesZeroedConventionalMemoryAndFreesIt) {
    ZSS_DpmiReset();
    // A block that leaves the next one 16 bytes past a 48 KB mark, so its first half would cross.
    uint16_t segment, selector;
    // 0x0C01 paragraphs are 0xC010 bytes. With this block at 0x10000 the next starts at 0x1C010,
    // whose first 0x4000 bytes would cross 0x20000, so the buffer has to use 0x20010.
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(0x0C01, &segment, &selector));
    uint8_t* memory = ZSS_SelectorAddress(ZSS_ConventionalSelector(), 0, 0x100000);
    // The memory the buffer will get is dirtied first, or the check for zeroes below could pass
    // without the allocation clearing anything.
    for (uint32_t i = 0; i < 0x8000; ++i) memory[segment * 16u + 0xC010 + i] = 0x55;
    ZSS_AllocDmaBuffer();
    ASSERT_NE(ZSS_DmaSelector, 0);
    uint32_t block = ZSS_DmaSegment * 16u;
    EXPECT_EQ(block, 0x1C010u);
    EXPECT_EQ(ZSS_DmaLinear, 0x20010u);
    for (uint32_t i = 0; i < ZSS_DMA_BLOCK_BYTES; ++i) ASSERT_EQ(memory[block + i], 0) << i;
    ZSS_FreeDmaBuffer();
    EXPECT_EQ(ZSS_DmaSelector, 0);
    EXPECT_EQ(ZSS_DmaSegment, 0);
    ZSS_DpmiFreeDosMemory(selector);
    EXPECT_EQ(ZSS_DosBlockCount(), 0u);
}

TEST(DmaBuffer, WithoutConventionalMemoryNothingIsHeld) {
    ZSS_DpmiReset();
    uint16_t segment, selector;
    uint32_t largest = 0;
    ZSS_DpmiAllocateDosMemory(0xFFFF, &segment, &selector, &largest);
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(largest, &segment, &selector));
    ZSS_AllocDmaBuffer();
    EXPECT_EQ(ZSS_DmaSelector, 0);
    // The block that used up the memory is never freed by hand; the reset gives it back for later
    // tests.
    ZSS_DpmiReset();
}

}  // namespace
