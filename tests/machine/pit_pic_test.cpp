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
    ZSS_MachineOut8(0x20, 0x20);
}
void CountWithoutAcknowledge() { ++Calls; }
void CountSlaveAndAcknowledge() {
    ++Calls;
    ZSS_MachineOut8(0xA0, 0x20);
    ZSS_MachineOut8(0x20, 0x20);
}

void ProgramPit(uint32_t divisor) {
    ZSS_MachineOut8(0x43, 0x36);
    ZSS_MachineOut8(0x40, static_cast<uint8_t>(divisor));
    ZSS_MachineOut8(0x40, static_cast<uint8_t>(divisor >> 8));
}

// Runs the machine exactly up to the next PIT interrupt.
void RunOneInterrupt() { ZSS_MachineWaitUntil(ZSS_PitSnapshot().NextInterruptNs); }

class PitPicTest : public MachineTest {
protected:
    void SetUp() override {
        StartMachine(ZSS_ClockMode::Stepped);
        Calls = 0;
    }
};
}  // namespace

TEST_F(PitPicTest, PitIsSilentUntilACountIsLoaded) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ZSS_MachineWaitUntil(Second);
    EXPECT_FALSE(ZSS_PitSnapshot().Counting);
    EXPECT_EQ(Calls, 0u);
}

TEST_F(PitPicTest, InterruptRateIsTheInputClockOverTheDivisor) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    struct Case {
        uint32_t Written;
        uint32_t Divisor;
    };
    for (Case c : {Case{0, 65536}, Case{65535, 65535}, Case{23863, 23863}, Case{8522, 8522}, Case{1193, 1193}}) {
        Calls = 0;
        uint64_t start = ZSS_MachineTimeNs();
        uint64_t before = ZSS_PitSnapshot().Interrupts;
        ProgramPit(c.Written);
        EXPECT_EQ(ZSS_PitSnapshot().Divisor, c.Divisor);
        ZSS_MachineWaitUntil(start + 10 * Second);
        uint64_t expected = 10ull * ZSS_PIT_CLOCK_RATE / c.Divisor;
        uint64_t raised = ZSS_PitSnapshot().Interrupts - before;
        EXPECT_EQ(raised, expected) << c.Divisor;
        EXPECT_EQ(Calls, raised) << c.Divisor;
    }
}

TEST_F(PitPicTest, AFirstInterruptComesOnePeriodAfterTheCountIsLoaded) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ZSS_MachineWaitUntil(Second / 3);
    ProgramPit(23863);
    EXPECT_EQ(ZSS_PitSnapshot().NextInterruptNs, Second / 3 + ZSS_MachineClockUnitsToNs(23863));
    RunOneInterrupt();
    EXPECT_EQ(Calls, 1u);
}

TEST_F(PitPicTest, AMaskedLineWaitsAndIsDeliveredOnceWhenUnmasked) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ZSS_MachineOut8(0x21, 0xF9);  // IRQ 0 masked
    EXPECT_EQ(ZSS_MachineIn8(0x21), 0xF9);
    ProgramPit(1193);
    for (int i = 0; i < 5; ++i) RunOneInterrupt();
    EXPECT_EQ(Calls, 0u);
    EXPECT_EQ(ZSS_PicSnapshot().Request[0] & 1, 1);
    ZSS_MachineOut8(0x21, 0xF8);
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 1u);  // the five requests were one latched edge
    RunOneInterrupt();
    EXPECT_EQ(Calls, 2u);
}

TEST_F(PitPicTest, AHandlerWithoutEndOfInterruptBlocksItsLevelUntilOneIsSent) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountWithoutAcknowledge));
    ProgramPit(1193);
    for (int i = 0; i < 5; ++i) RunOneInterrupt();
    EXPECT_EQ(Calls, 1u);
    EXPECT_EQ(ZSS_PicSnapshot().InService[0], 0x01);
    ZSS_MachineOut8(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(ZSS_MachineIn8(0x20), 0x01);
    ZSS_MachineOut8(0x20, 0x20);
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 2u);  // the pending request, then blocked again
    RunOneInterrupt();
    EXPECT_EQ(Calls, 2u);
}

TEST_F(PitPicTest, ABlockedHigherLevelHoldsBackLowerOnes) {
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountWithoutAcknowledge));
    ZSS_MachineSetVector(0x09, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ProgramPit(1193);
    RunOneInterrupt();
    ZSS_PicRaise(1);
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 1u);
    ZSS_MachineOut8(0x20, 0x60);  // specific EOI for level 0
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 2u);  // keyboard line now, IRQ 0 not pending
}

TEST_F(PitPicTest, SlaveLinesCascadeThroughIrq2) {
    ZSS_MachineSetVector(0x73, ZSS_MakeVector(0x10, CountSlaveAndAcknowledge));
    ZSS_PicRaise(11);
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 0u);  // masked on the slave
    ZSS_MachineOut8(0xA1, 0xF7);
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs());
    EXPECT_EQ(Calls, 1u);
    ZSS_PicState s = ZSS_PicSnapshot();
    EXPECT_EQ(s.InService[0], 0);
    EXPECT_EQ(s.InService[1], 0);
}

TEST_F(PitPicTest, NoHandlerRunsWhileTheProgramHasInterruptsDisabled) {
    ZSS_MachineStop();
    ZSS_MachineSelectMode(ZSS_ClockMode::Fast);
    ZSS_MachineStart();
    ZSS_MachineSetVector(0x08, ZSS_MakeVector(0x10, CountAndAcknowledge));
    ZSS_MachineInterruptLock().lock();
    ProgramPit(1193);
    for (int i = 0; i < 200; ++i) std::this_thread::yield();
    EXPECT_EQ(Calls, 0u);
    ZSS_MachineInterruptLock().unlock();
    ZSS_MachineWaitUntil(ZSS_MachineTimeNs() + Second / 100);
    EXPECT_GT(Calls, 0u);
}
