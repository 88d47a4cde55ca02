#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "tests/machine/machine_fixture.h"

namespace {
constexpr uint64_t Ms = 1000000;

struct Recorder {
    std::vector<int> Order;  // written on the event thread, read after machine::WaitUntil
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
    c->LastNs = machine::TimeNs();
    if (--c->Remaining > 0) machine::ScheduleAt(c->LastNs + 10 * Ms, ChainStep, c);
}
}  // namespace

using ClockTest = MachineTest;

TEST_F(ClockTest, SteppedTimeStandsStillAndJumpsToTheTarget) {
    StartMachine(machine::ClockMode::Stepped);
    EXPECT_TRUE(machine::FastTime());
    EXPECT_EQ(machine::TimeNs(), 0u);
    machine::WaitUntil(1500 * Ms);
    EXPECT_EQ(machine::TimeNs(), 1500 * Ms);
    machine::WaitUntil(100 * Ms);  // never backwards
    EXPECT_EQ(machine::TimeNs(), 1500 * Ms);
}

TEST_F(ClockTest, EventsRunInTimeOrderAndEqualTimesInSchedulingOrder) {
    StartMachine(machine::ClockMode::Stepped);
    Recorder r;
    Mark marks[] = {{&r, 3}, {&r, 1}, {&r, 2}, {&r, 4}, {&r, 5}};
    machine::ScheduleAt(30 * Ms, RecordMark, &marks[0]);
    machine::ScheduleAt(10 * Ms, RecordMark, &marks[1]);
    machine::ScheduleAt(20 * Ms, RecordMark, &marks[2]);
    machine::ScheduleAt(40 * Ms, RecordMark, &marks[3]);
    machine::ScheduleAt(40 * Ms, RecordMark, &marks[4]);
    uint32_t cancelled = machine::ScheduleAt(25 * Ms, RecordMark, &marks[0]);
    machine::Cancel(cancelled);
    machine::WaitUntil(20 * Ms);
    EXPECT_EQ(r.Order, (std::vector<int>{1, 2}));
    machine::WaitUntil(50 * Ms);
    EXPECT_EQ(r.Order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(ClockTest, FastTimeRunsAMinuteOfEventsWithoutWaiting) {
    StartMachine(machine::ClockMode::Fast);
    Chain chain{6000};
    machine::ScheduleAt(10 * Ms, ChainStep, &chain);
    machine::WaitUntil(60000 * Ms);
    EXPECT_EQ(chain.Runs, 6000u);
    EXPECT_EQ(chain.LastNs, 60000 * Ms);
    EXPECT_GE(machine::TimeNs(), 60000 * Ms);
}

TEST_F(ClockTest, FastTimeWithNothingScheduledStillMoves) {
    StartMachine(machine::ClockMode::Fast);
    machine::WaitUntil(5000 * Ms);
    EXPECT_GE(machine::TimeNs(), 5000 * Ms);
    uint64_t before = machine::TimeNs();
    while (machine::TimeNs() == before) {
    }
}

TEST_F(ClockTest, RealTimeFollowsTheWallClock) {
    auto wallStart = std::chrono::steady_clock::now();
    StartMachine(machine::ClockMode::Real);
    EXPECT_FALSE(machine::FastTime());
    Chain chain{3};
    machine::ScheduleAt(5 * Ms, ChainStep, &chain);
    // Events run late on a loaded machine, never early; the wait leaves the chain ample room.
    machine::WaitUntil(300 * Ms);
    EXPECT_GE(std::chrono::steady_clock::now() - wallStart, std::chrono::milliseconds(300));
    EXPECT_EQ(chain.Runs, 3u);
    EXPECT_GE(chain.LastNs, 25 * Ms);
    EXPECT_GE(machine::TimeNs(), 300 * Ms);
}

// A stop of the process (SIGSTOP and SIGCONT, Ctrl-Z and fg) seen as the threads see it: the wall
// clock a few seconds further on at once.
TEST_F(ClockTest, AStopOfTheProcessIsAPause) {
    StartMachine(machine::ClockMode::Real);
    machine::WaitUntil(50 * Ms);
    const auto wallBefore = std::chrono::steady_clock::now();
    const uint64_t before = machine::TimeNs();
    machine::SkipWallClock(3000 * Ms);
    const uint64_t after = machine::TimeNs();
    const auto ranNs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wallBefore).count());
    EXPECT_GE(after, before);
    // Machine time goes on from where it stood: only the time the test really ran has passed.
    EXPECT_LE(after - before, ranNs) << "the stop moved machine time by " << (after - before) / Ms << " ms";
}

// An event due during the stop falls due on machine time after it, and the pause holds for the
// threads that wait as for those that look.
TEST_F(ClockTest, EventsDueAfterAStopWaitForMachineTime) {
    StartMachine(machine::ClockMode::Real);
    Chain chain{1};
    const uint64_t due = machine::TimeNs() + 200 * Ms;
    machine::ScheduleAt(due, ChainStep, &chain);
    machine::SkipWallClock(5000 * Ms);
    const uint64_t resumed = machine::TimeNs();
    EXPECT_LT(resumed, due);
    EXPECT_EQ(chain.Runs, 0u) << "an event ran at once after the stop";
    machine::WaitUntil(due);
    EXPECT_EQ(chain.Runs, 1u);
    EXPECT_GE(chain.LastNs, due);
}

// Two looks at the wall clock a little apart, but less than a stop's gap: no pause.
TEST_F(ClockTest, AShortGapIsNoStop) {
    StartMachine(machine::ClockMode::Real);
    const uint64_t before = machine::TimeNs();
    machine::SkipWallClock(300 * Ms);
    EXPECT_GE(machine::TimeNs() - before, 300 * Ms);
}

// A key event: queues nothing, but holds time as the keyboard's does.
struct KeyMark {
    Chain* Watched;
    uint32_t RunsAtKey = 0;
};
void HoldingKey(void* context) {
    KeyMark* k = static_cast<KeyMark*>(context);
    k->RunsAtKey = k->Watched->Runs;
    machine::HoldForInput();
}

// The test's thread plays the program's: attached, it holds fast time whenever it is not waiting.
class ProgramClockTest : public MachineTest {
protected:
    // Attached before the start, as the platforms do: not a moment of time runs unheld.
    void SetUp() override {
        machine::AttachProgramThread();
        StartMachine(machine::ClockMode::Fast);
    }
    // The machine stops first: events still pending refer to the test's locals.
    void TearDown() override {
        MachineTest::TearDown();
        machine::DetachProgramThread();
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
    machine::ScheduleAt(10 * Ms, ChainStep, &chain);
    StayBusy();
    EXPECT_EQ(machine::TimeNs(), 0u);
    EXPECT_EQ(chain.Runs, 0u);
    machine::WaitUntil(500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
    StayBusy();
    EXPECT_EQ(machine::TimeNs(), 500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
    {
        machine::ProgramWait wait;  // a poll that found nothing
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (machine::TimeNs() < 1000 * Ms && std::chrono::steady_clock::now() < until) {
        }
    }
    EXPECT_EQ(chain.Runs, 100u);
}

TEST_F(ProgramClockTest, AKeyHoldsTimeAtItsDueTimeUntilTheProgramHasSeenIt) {
    Chain chain{1000};
    KeyMark key{&chain};
    machine::ScheduleAt(10 * Ms, ChainStep, &chain);
    machine::ScheduleAt(255 * Ms, HoldingKey, &key);
    // A sleeping program is woken by the key.
    machine::WaitUntil(5000 * Ms);
    EXPECT_TRUE(machine::InputHeld());
    EXPECT_EQ(machine::TimeNs(), 255 * Ms);
    EXPECT_EQ(key.RunsAtKey, 25u);
    {
        machine::ProgramWait wait;  // polls that have not reached the key yet
        StayBusy();
    }
    EXPECT_EQ(machine::TimeNs(), 255 * Ms);
    EXPECT_EQ(chain.Runs, 25u);
    machine::InputSeen();
    StayBusy();  // acting on it
    EXPECT_EQ(machine::TimeNs(), 255 * Ms);
    machine::WaitUntil(500 * Ms);
    EXPECT_EQ(chain.Runs, 50u);
}

TEST_F(ProgramClockTest, FastTimeJumpsToAKeyWhenNothingElseIsPending) {
    auto wallStart = std::chrono::steady_clock::now();
    Recorder r;
    Mark mark{&r, 1};
    const uint64_t Hour = 3600000 * Ms;
    machine::ScheduleAt(Hour, RecordMark, &mark);
    machine::WaitUntil(Hour);
    EXPECT_EQ(r.Order, (std::vector<int>{1}));
    EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(60));
}

void TakeAWhile(void*) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// A wait whose target passes while an overdue event still runs waits for its end, without
// spinning a core meanwhile.
TEST_F(ClockTest, RealTimeWaitPastItsTargetSleepsUntilTheEventEnds) {
    StartMachine(machine::ClockMode::Real);
    machine::ScheduleAt(5 * Ms, TakeAWhile, nullptr);
    const std::clock_t cpuBefore = std::clock();
    machine::WaitUntil(10 * Ms);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_GE(machine::TimeNs(), 300 * Ms);
    EXPECT_LT(cpuMs, 150.0);
}

// A card's output flush is a background event: an idle poll sleeps through it to the next event
// the program can see.
TEST_F(ClockTest, AnIdlePollSleepsThroughBackgroundEvents) {
    StartMachine(machine::ClockMode::Real);
    Chain flush{100};
    Chain tick{1};
    machine::ScheduleBackgroundAt(5 * Ms, ChainStep, &flush);
    machine::ScheduleAt(60 * Ms, ChainStep, &tick);
    machine::IdleUntilNextEvent(500 * Ms);
    EXPECT_EQ(tick.Runs, 1u);
    EXPECT_GE(machine::TimeNs(), 60 * Ms);
    EXPECT_GE(flush.Runs, 1u);
}

// A wait whose target no event is due by any more, after one ran or was cancelled, goes on to its
// target on the wall clock alone.
void CancelLater(void* context) { machine::Cancel(*static_cast<uint32_t*>(context)); }

TEST_F(ClockTest, RealTimeWaitsEndAfterTheEventsTheyWaitedFor) {
    StartMachine(machine::ClockMode::Real);
    Chain early{1};
    machine::ScheduleAt(10 * Ms, ChainStep, &early);
    machine::WaitUntil(50 * Ms);
    EXPECT_EQ(early.Runs, 1u);
    EXPECT_GE(machine::TimeNs(), 50 * Ms);
    Chain cancelled{1};
    uint32_t id = machine::ScheduleAt(150 * Ms, ChainStep, &cancelled);
    machine::ScheduleAt(60 * Ms, CancelLater, &id);
    machine::WaitUntil(200 * Ms);
    EXPECT_EQ(cancelled.Runs, 0u);
    EXPECT_GE(machine::TimeNs(), 200 * Ms);
}

TEST_F(ClockTest, StopDropsPendingEventsAndJoins) {
    StartMachine(machine::ClockMode::Stepped);
    Recorder r;
    Mark m{&r, 1};
    machine::ScheduleAt(10 * Ms, RecordMark, &m);
    machine::Stop();
    EXPECT_FALSE(machine::Running());
    machine::Start();
    machine::WaitUntil(20 * Ms);
    EXPECT_TRUE(r.Order.empty());
}

TEST(ClockUnits, ConvertExactly) {
    EXPECT_EQ(machine::ClockUnitsToNs(1193180), 1000000000u);
    EXPECT_EQ(machine::ClockUnitsToNs(23863), 19999497u);
    EXPECT_EQ(machine::ClockUnitsToNs(uint64_t{1193180} * 3600 * 24 * 365), uint64_t{1000000000} * 3600 * 24 * 365);
}
