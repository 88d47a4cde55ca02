/*
 * Tests the timer service, which shares one PIT interrupt among up to eight periodic routines.
 * Installing a routine may speed up the PIT to suit the shortest period; each interrupt then adds
 * the current divisor to a routine's elapsed count, and the routine runs once that count has
 * passed its period. The tests let the simulated machine deliver interrupts and read the Counts
 * array afterwards. They also check that the first install hooks the interrupt, that the last
 * removal restores everything, and that the BIOS clock keeps its pace in between.
 */
#include <vector>

#include "platform/dos/bios.h"
#include "platform/dos/dpmi.h"
#include "platform/machine/interrupt_flag.h"
#include "tests/support/dos_fixture.h"

namespace {
// Written on the event thread inside the handler; read after machine::WaitUntil.
uint32_t Counts[3];
// Routines are removed by their function pointer, so each counter needs a function of its own.
template <int N>
void Count() {
    ++Counts[N];
}

class TimerTest : public DosTest {
protected:
    void SetUp() override {
        DosTest::SetUp();
        for (uint32_t& c : Counts) c = 0;
    }
    // A routine can hold several slots and a removal frees one, hence the inner loop. With all of
    // them gone the interrupt is unhooked before the base fixture shuts down.
    void TearDown() override {
        for (ZSS_PeriodicRoutine r : {Count<0>, Count<1>, Count<2>})
            while (ZSS_RemoveTimer(r)) {
            }
        DosTest::TearDown();
    }
};
}  // namespace

// After the first interrupt the elapsed count equals the period, 23863, which is not yet enough.
// The second brings it to 47726; the call takes one period off, and from there each interrupt
// passes the period again.
TEST_F(TimerTest, ARoutineAtThePitRateRunsFromTheSecondInterruptOn) {
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 23863));
    EXPECT_EQ(ZSS_TimerDivisor, 23863u);
    EXPECT_EQ(machine::PitSnapshot().Divisor, 23863u);
    RunInterrupts(1);
    EXPECT_EQ(Counts[0], 0u);
    RunInterrupts(1);
    EXPECT_EQ(Counts[0], 1u);
    RunInterrupts(8);
    EXPECT_EQ(Counts[0], 9u);
}

// What the first handler to run after each "enable interrupts" would find: the PIT's rate and
// the rate the timer service counts with.
std::vector<std::pair<uint32_t, uint32_t>> RatesAtEnable;
void RecordRates() { RatesAtEnable.emplace_back(machine::PitSnapshot().Divisor, ZSS_TimerDivisor); }

// The PIT and ZSS_TimerDivisor have to change together while interrupts are off. Otherwise a
// handler running in between would add the wrong number of units to each elapsed count.
TEST_F(TimerTest, AnInterruptRightAfterTheRateChangesCountsTheNewRate) {
    machine::SetInterruptsEnabledHook(RecordRates);
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 23863));
    ASSERT_TRUE(ZSS_InstallTimer(Count<1>, 8522));
    ASSERT_TRUE(ZSS_RemoveTimer(Count<1>));
    ASSERT_TRUE(ZSS_RemoveTimer(Count<0>));
    machine::SetInterruptsEnabledHook(nullptr);
    std::vector<std::pair<uint32_t, uint32_t>> changes;
    for (const auto& rates : RatesAtEnable) {
        EXPECT_EQ(rates.first, rates.second) << "PIT " << rates.first << ", counted " << rates.second;
        // Interrupts may be enabled several times at one rate, so repeats are folded. Removing
        // Count<1> adds no entry of its own, because the rate stays at 8522 until the last routine
        // goes.
        if (changes.empty() || changes.back() != rates) changes.push_back(rates);
    }
    EXPECT_EQ(changes, (std::vector<std::pair<uint32_t, uint32_t>>{{23863, 23863}, {8522, 8522}, {65536, 65536}}));
}

// The slow routine's count goes 10000, 20000, 30000: it passes 20000 only at the third interrupt,
// drops back to 10000 and needs two more each time.
TEST_F(TimerTest, ARoutineAtTwiceTheDivisorRunsOnEverySecondInterrupt) {
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 10000));
    ASSERT_TRUE(ZSS_InstallTimer(Count<1>, 20000));
    std::vector<int> slowCalls;
    for (int i = 1; i <= 9; ++i) {
        uint32_t before = Counts[1];
        RunInterrupts(1);
        if (Counts[1] != before) slowCalls.push_back(i);
    }
    EXPECT_EQ(Counts[0], 8u);
    EXPECT_EQ(slowCalls, (std::vector<int>{3, 5, 7, 9}));
}

TEST_F(TimerTest, RemovingTheFasterRoutineKeepsThePitRateAndTheSlowerOnesPace) {
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 23863));
    ASSERT_TRUE(ZSS_InstallTimer(Count<1>, 8522));
    EXPECT_EQ(machine::PitSnapshot().Divisor, 8522u);
    ASSERT_TRUE(ZSS_RemoveTimer(Count<1>));
    EXPECT_EQ(ZSS_TimerDivisor, 8522u);
    EXPECT_EQ(machine::PitSnapshot().Divisor, 8522u);
    EXPECT_TRUE(ZSS_TimerHooked);
    Counts[0] = 0;
    machine::WaitUntil(machine::TimeNs() + 10 * uint64_t{1000000000});
    // 23863 / 8522 is about 2.8 interrupts per call. What is left over after a call has to be
    // carried on: starting again from zero would mean a call on every third interrupt, about 467
    // in ten seconds instead of 500.
    EXPECT_NEAR(Counts[0], 500, 2);
}

TEST_F(TimerTest, ANinthRoutineFindsNoSlot) {
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 20000 + i));
    EXPECT_FALSE(ZSS_InstallTimer(Count<1>, 5000));
    // The refused routine asked for 5000, but a failed install must leave the rate as it was;
    // 20000 is the shortest period among the eight.
    EXPECT_EQ(ZSS_TimerDivisor, 20000u);
    for (const ZSS_TimerSlot& s : ZSS_TimerSlots) EXPECT_EQ(s.Routine, Count<0>);
}

TEST_F(TimerTest, TheLastRemovalGivesBackTheVectorTheBiosRateAndEveryLock) {
    ZSS_ProtectedVector bios;
    ZSS_DpmiGetProtectedVector(8, &bios);
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 23863));
    ZSS_ProtectedVector installed;
    ZSS_DpmiGetProtectedVector(8, &installed);
    EXPECT_TRUE(installed == ZSS_ProgramVector(ZSS_TimerInterrupt));
    EXPECT_TRUE(ZSS_TimerSavedVector == bios);
    EXPECT_EQ(ZSS_DpmiLockedRegionCount(), 4u);
    ASSERT_TRUE(ZSS_InstallTimer(Count<1>, 8522));
    // The second install changes only the rate. Locking again would leave regions locked after the
    // last removal, which gives back one set.
    EXPECT_EQ(ZSS_DpmiLockCalls(), 4u);  // hooked once

    // Removing a routine that was never installed reports failure and disturbs neither of the
    // other two.
    EXPECT_FALSE(ZSS_RemoveTimer(Count<2>));
    ASSERT_TRUE(ZSS_RemoveTimer(Count<0>));
    ASSERT_TRUE(ZSS_RemoveTimer(Count<1>));
    ZSS_ProtectedVector after;
    ZSS_DpmiGetProtectedVector(8, &after);
    EXPECT_TRUE(after == bios);
    EXPECT_FALSE(ZSS_TimerHooked);
    EXPECT_EQ(ZSS_TimerDivisor, 65536u);
    EXPECT_EQ(machine::PitSnapshot().Divisor, 65536u);
    EXPECT_EQ(ZSS_DpmiLockedRegionCount(), 0u);

    // The BIOS handler has the clock again: one tick per interrupt at divisor 65536.
    uint32_t ticks = ZSS_BiosTickCount();
    RunInterrupts(3);
    EXPECT_EQ(ZSS_BiosTickCount(), ticks + 3);
}

// The divisor cannot go above 65536, so a longer period is reached by adding up several
// interrupts, and the calls come at uneven gaps.
TEST_F(TimerTest, APeriodAboveTheBiosRateRunsWhenEnoughInterruptsHaveGathered) {
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 100000));
    EXPECT_EQ(machine::PitSnapshot().Divisor, 65536u);
    std::vector<int> calls;
    for (int i = 1; i <= 6; ++i) {
        uint32_t before = Counts[0];
        RunInterrupts(1);
        if (Counts[0] != before) calls.push_back(i);
    }
    // Elapsed: 65536, 131072 (call), 96608, 162144 (call), 127680 (call), 93216
    EXPECT_EQ(calls, (std::vector<int>{2, 4, 5}));
}

TEST_F(TimerTest, TheBiosClockCountsEvery65536UnitsAndRollsOverAtMidnight) {
    struct Case {
        uint32_t Period;
        int Interrupts;
        uint32_t Start;
        uint32_t End;
        uint8_t Rollover;
    };
    // 11 * 23863 = 262493 units, which is 4 * 65536 + 349, so the clock gains 4 ticks. A day has
    // 1573040 ticks: from 1573039 one more tick wraps the count to 0 and sets the rollover flag.
    for (Case c : {Case{23863, 11, 1000, 1004, 0}, Case{65536, 1, 1573039, 0, 1}, Case{65536, 2, 1573038, 0, 1}}) {
        ZSS_BiosSetTickCount(c.Start);
        ZSS_BiosSetDayRollover(0);
        // Units left from an earlier run would bring the next tick forward and spoil the counts
        // expected here.
        ZSS_BiosClockRemainder = 0;
        ASSERT_TRUE(ZSS_InstallTimer(Count<0>, c.Period));
        RunInterrupts(c.Interrupts);
        EXPECT_EQ(ZSS_BiosTickCount(), c.End) << c.Period << " " << c.Start;
        EXPECT_EQ(ZSS_BiosDayRollover(), c.Rollover) << c.Period << " " << c.Start;
        // Unhooks the timer, so the next case starts at its own rate rather than at the faster one
        // of this case.
        ASSERT_TRUE(ZSS_RemoveTimer(Count<0>));
    }
}

// Removal looks for the routine from the highest slot down, so the newer installation with period
// 30000 goes first and slot 0 keeps running.
TEST_F(TimerTest, OneRemovalOfARoutineInstalledTwiceTakesTheHigherSlot) {
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 10000));
    ASSERT_TRUE(ZSS_InstallTimer(Count<0>, 30000));
    ASSERT_TRUE(ZSS_RemoveTimer(Count<0>));
    EXPECT_TRUE(ZSS_TimerSlots[0].Active);
    EXPECT_EQ(ZSS_TimerSlots[0].Period, 10000u);
    EXPECT_FALSE(ZSS_TimerSlots[1].Active);
    EXPECT_TRUE(ZSS_TimerHooked);
    ASSERT_TRUE(ZSS_RemoveTimer(Count<0>));
    EXPECT_FALSE(ZSS_TimerHooked);
    EXPECT_FALSE(ZSS_RemoveTimer(Count<0>));
}
