/*
 * Drives the emulated timer and interrupt controllers through their ports and counts how often the
 * installed handlers run. A test sets a vector, loads a count or raises a line, then calls
 * WaitUntil to let due interrupts be delivered. Handlers share the counter Calls and differ in
 * whether they send an end of interrupt, which decides if further requests get through. All tests
 * but the last keep the Stepped clock, so their counts can be exact.
 */
#include <atomic>
#include <thread>

#include "platform/machine/interrupt_flag.h"
#include "platform/machine/pic.h"
#include "platform/machine/pit.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/vectors.h"
#include "tests/machine/machine_fixture.h"

namespace {
constexpr uint64_t Second = 1000000000;

std::atomic<uint32_t> Calls{0};
void CountAndAcknowledge() {
    ++Calls;
    machine::Out8(0x20, 0x20);
}
void CountWithoutAcknowledge() { ++Calls; }
void CountSlaveAndAcknowledge() {
    ++Calls;
    machine::Out8(0xA0, 0x20);
    machine::Out8(0x20, 0x20);
}

// Control byte 0x36 selects counter 0, loaded low byte first: 23863 (0x5D37) goes out as 0x37,
// then 0x5D. A full 65536 does not fit in two bytes and is written as 0.
void ProgramPit(uint32_t divisor) {
    machine::Out8(0x43, 0x36);
    machine::Out8(0x40, static_cast<uint8_t>(divisor));
    machine::Out8(0x40, static_cast<uint8_t>(divisor >> 8));
}

// Runs the machine exactly up to the next PIT interrupt.
void RunOneInterrupt() { machine::WaitUntil(machine::PitSnapshot().NextInterruptNs); }

class PitPicTest : public MachineTest {
protected:
    void SetUp() override {
        StartMachine(machine::ClockMode::Stepped);
        Calls = 0;
    }
};
}  // namespace

TEST_F(PitPicTest, PitIsSilentUntilACountIsLoaded) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    machine::WaitUntil(Second);
    EXPECT_FALSE(machine::PitSnapshot().Counting);
    EXPECT_EQ(Calls, 0u);
}

TEST_F(PitPicTest, InterruptRateIsTheInputClockOverTheDivisor) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    struct Case {
        uint32_t Written;
        uint32_t Divisor;
    };
    for (Case c : {Case{0, 65536}, Case{65535, 65535}, Case{23863, 23863}, Case{8522, 8522}, Case{1193, 1193}}) {
        Calls = 0;
        uint64_t start = machine::TimeNs();
        // The interrupt count runs on from case to case, so each case measures from its own start.
        uint64_t before = machine::PitSnapshot().Interrupts;
        ProgramPit(c.Written);
        EXPECT_EQ(machine::PitSnapshot().Divisor, c.Divisor);
        machine::WaitUntil(start + 10 * Second);
        // The division rounds down because a period still unfinished after ten seconds has raised
        // nothing.
        uint64_t expected = 10ull * machine::PIT_CLOCK_RATE / c.Divisor;
        uint64_t raised = machine::PitSnapshot().Interrupts - before;
        EXPECT_EQ(raised, expected) << c.Divisor;
        EXPECT_EQ(Calls, raised) << c.Divisor;
    }
}

TEST_F(PitPicTest, AFirstInterruptComesOnePeriodAfterTheCountIsLoaded) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    // Loading at an odd moment shows that the period runs from the load and not from power-on.
    machine::WaitUntil(Second / 3);
    ProgramPit(23863);
    EXPECT_EQ(machine::PitSnapshot().NextInterruptNs, Second / 3 + machine::ClockUnitsToNs(23863));
    RunOneInterrupt();
    EXPECT_EQ(Calls, 1u);
}

TEST_F(PitPicTest, AMaskedLineWaitsAndIsDeliveredOnceWhenUnmasked) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    machine::Out8(0x21, 0xF9);  // IRQ 0 masked
    EXPECT_EQ(machine::In8(0x21), 0xF9);
    ProgramPit(1193);
    for (int i = 0; i < 5; ++i) RunOneInterrupt();
    EXPECT_EQ(Calls, 0u);
    EXPECT_EQ(machine::PicSnapshot().Request[0] & 1, 1);
    machine::Out8(0x21, 0xF8);
    // Waiting until the present moment moves no time but delivers what is pending.
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 1u);  // the five requests were one latched edge
    RunOneInterrupt();
    EXPECT_EQ(Calls, 2u);
}

TEST_F(PitPicTest, AHandlerWithoutEndOfInterruptBlocksItsLevelUntilOneIsSent) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountWithoutAcknowledge));
    ProgramPit(1193);
    // The first interrupt stays in service. The other four merge into a single pending request,
    // which is why one end of interrupt brings just one more call.
    for (int i = 0; i < 5; ++i) RunOneInterrupt();
    EXPECT_EQ(Calls, 1u);
    EXPECT_EQ(machine::PicSnapshot().InService[0], 0x01);
    machine::Out8(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(machine::In8(0x20), 0x01);
    machine::Out8(0x20, 0x20);
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 2u);  // the pending request, then blocked again
    RunOneInterrupt();
    EXPECT_EQ(Calls, 2u);
}

TEST_F(PitPicTest, ABlockedHigherLevelHoldsBackLowerOnes) {
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountWithoutAcknowledge));
    machine::SetVector(0x09, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ProgramPit(1193);
    RunOneInterrupt();
    machine::PicRaise(1);
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 1u);
    machine::Out8(0x20, 0x60);  // specific EOI for level 0
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 2u);  // keyboard line now, IRQ 0 not pending
}

TEST_F(PitPicTest, SlaveLinesCascadeThroughIrq2) {
    machine::SetVector(0x73, ZSS_MakeVector(0x10, CountSlaveAndAcknowledge));
    machine::PicRaise(11);
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 0u);  // masked on the slave
    machine::Out8(0xA1, 0xF7);
    machine::WaitUntil(machine::TimeNs());
    EXPECT_EQ(Calls, 1u);
    machine::PicState s = machine::PicSnapshot();
    EXPECT_EQ(s.InService[0], 0);
    EXPECT_EQ(s.InService[1], 0);
}

TEST_F(PitPicTest, NoHandlerRunsWhileTheProgramHasInterruptsDisabled) {
    machine::Stop();
    machine::SelectMode(machine::ClockMode::Fast);
    machine::Start();
    machine::SetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    // The lock is taken before the count is loaded, so no interrupt can slip in between.
    machine::InterruptLock().lock();
    ProgramPit(1193);
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
    EXPECT_EQ(Calls, 0u);
    machine::InterruptLock().unlock();
    machine::WaitUntil(machine::TimeNs() + Second / 100);
    // Time runs by itself in this mode, so only a lower bound can be checked.
    EXPECT_GT(Calls, 0u);
}
