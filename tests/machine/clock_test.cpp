#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "tests/machine/machine_fixture.h"

namespace {
constexpr uint64_t Ms = 1000000;

struct Recorder {
    std::vector<int> Order;  // written on the event thread, read after ZSS_MachineWaitUntil
};
struct Mark {
    Recorder* R;
    int Value;
};
void RecordMark(void* context) {
    Mark* m = static_cast<Mark*>(context);
    m->R->Order.push_back(m->Value);
}

// Reschedules itself every 10 ms of machine time until `Remaining` runs out.
struct Chain {
    uint32_t Remaining;
    uint32_t Runs = 0;
    uint64_t LastNs = 0;
};
void ChainStep(void* context) {
    Chain* c = static_cast<Chain*>(context);
    ++c->Runs;
    c->LastNs = ZSS_MachineTimeNs();
    if (--c->Remaining > 0) ZSS_MachineScheduleAt(c->LastNs + 10 * Ms, ChainStep, c);
}
}  // namespace

using ClockTest = MachineTest;

TEST_F(ClockTest, SteppedTimeStandsStillAndJumpsToTheTarget) {
    StartMachine(ZSS_ClockMode::Stepped);
    EXPECT_TRUE(ZSS_MachineFastTime());
    EXPECT_EQ(ZSS_MachineTimeNs(), 0u);
    ZSS_MachineWaitUntil(1500 * Ms);
    EXPECT_EQ(ZSS_MachineTimeNs(), 1500 * Ms);
    ZSS_MachineWaitUntil(100 * Ms);  // never backwards
    EXPECT_EQ(ZSS_MachineTimeNs(), 1500 * Ms);
}

TEST_F(ClockTest, EventsRunInTimeOrderAndEqualTimesInSchedulingOrder) {
    StartMachine(ZSS_ClockMode::Stepped);
    Recorder r;
    Mark marks[] = {{&r, 3}, {&r, 1}, {&r, 2}, {&r, 4}, {&r, 5}};
    ZSS_MachineScheduleAt(30 * Ms, RecordMark, &marks[0]);
    ZSS_MachineScheduleAt(10 * Ms, RecordMark, &marks[1]);
    ZSS_MachineScheduleAt(20 * Ms, RecordMark, &marks[2]);
    ZSS_MachineScheduleAt(40 * Ms, RecordMark, &marks[3]);
    ZSS_MachineScheduleAt(40 * Ms, RecordMark, &marks[4]);
    uint32_t cancelled = ZSS_MachineScheduleAt(25 * Ms, RecordMark, &marks[0]);
    ZSS_MachineCancel(cancelled);
    ZSS_MachineWaitUntil(20 * Ms);
    EXPECT_EQ(r.Order, (std::vector<int>{1, 2}));
    ZSS_MachineWaitUntil(50 * Ms);
    EXPECT_EQ(r.Order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ClockTest, FastTimeRunsAMinuteOfEventsWithoutWaiting) {
    StartMachine(ZSS_ClockMode::Fast);
    Chain chain{6000};
    ZSS_MachineScheduleAt(10 * Ms, ChainStep, &chain);
    ZSS_MachineWaitUntil(60000 * Ms);
    EXPECT_EQ(chain.Runs, 6000u);
    EXPECT_EQ(chain.LastNs, 60000 * Ms);
    EXPECT_GE(ZSS_MachineTimeNs(), 60000 * Ms);
}

TEST_F(ClockTest, FastTimeWithNothingScheduledStillMoves) {
    StartMachine(ZSS_ClockMode::Fast);
    ZSS_MachineWaitUntil(5000 * Ms);
    EXPECT_GE(ZSS_MachineTimeNs(), 5000 * Ms);
    uint64_t before = ZSS_MachineTimeNs();
    while (ZSS_MachineTimeNs() == before) {
    }
}

TEST_F(ClockTest, RealTimeFollowsTheWallClock) {
    auto wallStart = std::chrono::steady_clock::now();
    StartMachine(ZSS_ClockMode::Real);
    EXPECT_FALSE(ZSS_MachineFastTime());
    Chain chain{3};
    ZSS_MachineScheduleAt(5 * Ms, ChainStep, &chain);
    // Events run late on a loaded machine, never early; the wait leaves the chain ample room.
    ZSS_MachineWaitUntil(300 * Ms);
    EXPECT_GE(std::chrono::steady_clock::now() - wallStart, std::chrono::milliseconds(300));
    EXPECT_EQ(chain.Runs, 3u);
    EXPECT_GE(chain.LastNs, 25 * Ms);
    EXPECT_GE(ZSS_MachineTimeNs(), 300 * Ms);
}

// A key event: queues nothing, but holds time as the keyboard's does.
struct KeyMark {
    Chain* Watched;
    uint32_t RunsAtKey = 0;
};
void HoldingKey(void* context) {
    KeyMark* k = static_cast<KeyMark*>(context);
    k->RunsAtKey = k->Watched->Runs;
    ZSS_MachineHoldForInput();
}

// The test's thread plays the program's: attached, it holds fast time whenever it is not waiting.
class ProgramClockTest : public MachineTest {
protected:
    // Attached before the start, as the platforms do: not a moment of time runs unheld.
    void SetUp() override {
        ZSS_MachineAttachProgramThread();
        StartMachine(ZSS_ClockMode::Fast);
    }
    // The machine stops first: events still pending refer to the test's locals.
    void TearDown() override {
        MachineTest::TearDown();
        ZSS_MachineDetachProgramThread();
    }
    // Busy for a while of wall time, as a program loading a module.
    static void StayBusy() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
};

TEST_F(ProgramClockTest, FastTimeStandsStillWhileTheProgramIsBusyAndRunsWhileItWaits) {
    Chain chain{100};
    ZSS_MachineScheduleAt(10 * Ms, ChainStep, &chain);
    StayBusy();
    EXPECT_EQ(ZSS_MachineTimeNs(), 0u);
    EXPECT_EQ(chain.Runs, 0u);
    ZSS_MachineWaitUntil(500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
    StayBusy();
    EXPECT_EQ(ZSS_MachineTimeNs(), 500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
    {
        ZSS_MachineProgramWait wait;  // a poll that found nothing
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ZSS_MachineTimeNs() < 1000 * Ms && std::chrono::steady_clock::now() < until) {
        }
    }
    EXPECT_EQ(chain.Runs, 100u);
}

TEST_F(ProgramClockTest, AKeyHoldsTimeAtItsDueTimeUntilTheProgramHasSeenIt) {
    Chain chain{1000};
    KeyMark key{&chain};
    ZSS_MachineScheduleAt(10 * Ms, ChainStep, &chain);
    ZSS_MachineScheduleAt(255 * Ms, HoldingKey, &key);
    // A sleeping program is woken by the key.
    ZSS_MachineWaitUntil(5000 * Ms);
    EXPECT_TRUE(ZSS_MachineInputHeld());
    EXPECT_EQ(ZSS_MachineTimeNs(), 255 * Ms);
    EXPECT_EQ(key.RunsAtKey, 25u);
    {
        ZSS_MachineProgramWait wait;  // polls that have not reached the key yet
        StayBusy();
    }
    EXPECT_EQ(ZSS_MachineTimeNs(), 255 * Ms);
    EXPECT_EQ(chain.Runs, 25u);
    ZSS_MachineInputSeen();
    StayBusy();  // acting on it
    EXPECT_EQ(ZSS_MachineTimeNs(), 255 * Ms);
    ZSS_MachineWaitUntil(500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
}

TEST_F(ProgramClockTest, FastTimeJumpsToAKeyWhenNothingElseIsPending) {
    auto wallStart = std::chrono::steady_clock::now();
    Recorder r;
    Mark mark{&r, 1};
    const uint64_t Hour = 3600000 * Ms;
    ZSS_MachineScheduleAt(Hour, RecordMark, &mark);
    ZSS_MachineWaitUntil(Hour);
    EXPECT_EQ(r.Order, (std::vector<int>{1}));
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(60));
}

void TakeAWhile(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// A wait whose target passes while an overdue event still runs waits for its end, without
// spinning a core meanwhile.
TEST_F(ClockTest, RealTimeWaitPastItsTargetSleepsUntilTheEventEnds) {
    StartMachine(ZSS_ClockMode::Real);
    ZSS_MachineScheduleAt(5 * Ms, TakeAWhile, nullptr);
    const std::clock_t cpuBefore = std::clock();
    ZSS_MachineWaitUntil(10 * Ms);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_GE(ZSS_MachineTimeNs(), 300 * Ms);
    EXPECT_LT(cpuMs, 150.0);
}

TEST_F(ClockTest, StopDropsPendingEventsAndJoins) {
    StartMachine(ZSS_ClockMode::Stepped);
    Recorder r;
    Mark m{&r, 1};
    ZSS_MachineScheduleAt(10 * Ms, RecordMark, &m);
    ZSS_MachineStop();
    EXPECT_FALSE(ZSS_MachineRunning());
    ZSS_MachineStart();
    ZSS_MachineWaitUntil(20 * Ms);
    EXPECT_TRUE(r.Order.empty());
}

TEST(ClockUnits, ConvertExactly) {
    EXPECT_EQ(ZSS_MachineClockUnitsToNs(1193180), 1000000000u);
    EXPECT_EQ(ZSS_MachineClockUnitsToNs(23863), 19999497u);
    EXPECT_EQ(ZSS_MachineClockUnitsToNs(uint64_t{1193180} * 3600 * 24 * 365), uint64_t{1000000000} * 3600 * 24 * 365);
}
