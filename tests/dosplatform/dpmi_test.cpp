/*
 * Tests the DOS platform layer against the simulated machine: conventional memory blocks and their
 * selectors, video BIOS calls made through simulated real-mode interrupts, and the BIOS clock with
 * region locking. Block sizes and segments are in paragraphs of 16 bytes, while selector offsets
 * and lengths are in bytes.
 */
#include "core/platform.h"
#include "platform/dos/bios.h"
#include "platform/dos/dpmi.h"
#include "platform/dos/selectors.h"
#include "platform/machine/memory.h"
#include "tests/support/dos_fixture.h"

using DpmiTest = DosTest;

TEST_F(DpmiTest, ConventionalBlocksAreFirstFitBelow640KAndReachableThroughTheirSelector) {
    uint16_t segA, selA, segB, selB, segC, selC;
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(0x100, &segA, &selA));
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(0x200, &segB, &selB));
    EXPECT_EQ(segB, segA + 0x100);
    uintptr_t base = 0;
    ASSERT_TRUE(ZSS_DpmiGetSegmentBase(selB, &base));
    EXPECT_EQ(base, segB * 16u);
    // Block B is 0x200 paragraphs, or 0x2000 bytes, so 16 bytes at 0x1FF0 end exactly at its limit
    // and 17 run one past it.
    uint8_t* block = ZSS_SelectorAddress(selB, 0x1FF0, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, machine::PhysicalMemory() + segB * 16u + 0x1FF0);
    EXPECT_EQ(ZSS_SelectorAddress(selB, 0x1FF0, 17), nullptr);
    EXPECT_EQ(ZSS_SelectorAddress(ZSS_ConventionalSelector(), machine::CONVENTIONAL_SIZE - 4, 5), nullptr);

    ASSERT_TRUE(ZSS_DpmiFreeDosMemory(selA));
    EXPECT_FALSE(ZSS_DpmiFreeDosMemory(selA));
    EXPECT_EQ(ZSS_SelectorAddress(selA, 0, 1), nullptr);
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(0x80, &segC, &selC));  // fits the hole A left
    EXPECT_EQ(segC, segA);

    uint32_t largest = 0;
    EXPECT_FALSE(ZSS_DpmiAllocateDosMemory(0xA000, &segC, &selC, &largest));
    // Conventional memory ends at paragraph 0xA000. The hole left behind C is only 0x80
    // paragraphs, so the largest free run is the one from B's end upwards.
    EXPECT_EQ(largest, 0xA000u - (segB + 0x200u));
    EXPECT_TRUE(segB + 0x200u <= 0xA000u && segA >= 0x1000u);
}

TEST_F(DpmiTest, VideoBiosRecordsTheModeAndThe8x8Font) {
    ZSS_RealModeRegisters r{};
    // AX 1112h loads the 8x8 font; 400 scan lines / 8 give 50 rows.
    r.EAX = 0x1112;
    r.EBX = 0;
    ASSERT_TRUE(ZSS_DpmiSimulateRealModeInterrupt(0x10, &r));
    EXPECT_TRUE(ZSS_BiosFont8x8());
    EXPECT_EQ(ZSS_BiosTextRows(), 50u);
    r.EAX = 0x0003;
    ASSERT_TRUE(ZSS_DpmiSimulateRealModeInterrupt(0x10, &r));
    EXPECT_EQ(ZSS_BiosVideoMode(), 3);
    EXPECT_EQ(ZSS_BiosTextRows(), 25u);  // a mode set brings back the mode's own font
    // Interrupt 2Fh with AX 1680h gives up the time slice; AL comes back 0 when the host supports
    // the call.
    r.EAX = 0x1680;
    ASSERT_TRUE(ZSS_DpmiSimulateRealModeInterrupt(0x2F, &r));
    EXPECT_EQ(r.EAX & 0xFF, 0u);
}

TEST_F(DpmiTest, TheBiosClockStartsAtTheTimeOfDay) {
    EXPECT_LT(ZSS_BiosTickCount(), ZSS_BIOS_TICKS_PER_DAY);
    EXPECT_EQ(ZSS_BiosDayRollover(), 0);
    EXPECT_TRUE(ZSS_RunningUnderDpmi());
    ASSERT_TRUE(ZSS_DpmiLockRegion(0x1234, 100));
    // A region is released only with the same size it was locked with.
    EXPECT_FALSE(ZSS_DpmiUnlockRegion(0x1234, 99));
    EXPECT_TRUE(ZSS_DpmiUnlockRegion(0x1234, 100));
    EXPECT_EQ(ZSS_DpmiLockedRegionCount(), 0u);
}
