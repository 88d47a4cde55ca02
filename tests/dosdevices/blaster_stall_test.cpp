// The Sound Blaster in real time after its sink once held a block for a while (a host that fell
// behind, short of a stop): the blocks that follow keep to the clock, so anything else due (a
// scripted key) runs when it falls due instead of behind every later block.
#include <atomic>
#include <chrono>
#include <thread>

#include "tests/dosdevices/blaster_fixture.h"
#include "tests/support/stalling_sink.h"

namespace {

constexpr uint32_t Rate = 21739;  // the SB 2.0's mono rate
constexpr auto Stall = std::chrono::seconds(1);

void Nothing() {}

struct Probe {
    std::atomic<bool> Ran{false};
    uint64_t BlocksAtRun = 0;
};
void ProbeEvent(void* context) {
    Probe* p = static_cast<Probe*>(context);
    p->BlocksAtRun = machine::SoundBlasterSnapshot().BlocksPlayed;
    p->Ran = true;
}

using BlasterStallTest = BlasterTest;

TEST_F(BlasterStallTest, BlocksAfterASlowWriteKeepToTheClock) {
    machine::Stop();
    machine::SelectMode(machine::ClockMode::Real);
    machine::Start();
    ::setenv("BLASTER", "A220 I5 D1", 1);
    machine::SoundBlasterJumpers jumpers;
    ASSERT_TRUE(machine::SoundBlasterJumpersFrom("A220 I5 D1", &jumpers));
    StallingSinkUse(Rate, Stall);
    ASSERT_TRUE(machine::SoundBlasterPlugIn(2, 1, jumpers, &StallingAudio));
    ASSERT_TRUE(RegisterAndSelect());
    ASSERT_TRUE(ZSS_BlasterStart(Nothing));
    ASSERT_EQ(machine::SoundBlasterSnapshot().SinkRate, Rate);

    // The deadline only keeps a broken run from hanging.
    ASSERT_TRUE(StallingSinkWaitForStallEnd());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Due now, the probe runs before any block that falls due after it: at most the block in
    // flight and the one scheduled at its end come first. Behind the card's own schedule, every
    // block of the stall's length would.
    Probe probe;
    const uint64_t blocksBefore = machine::SoundBlasterSnapshot().BlocksPlayed;
    const uint64_t due = machine::TimeNs();
    ASSERT_NE(machine::ScheduleAt(due, ProbeEvent, &probe), 0u);
    machine::WaitUntil(due);
    for (int i = 0; i < 200 && !probe.Ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(probe.Ran);
    EXPECT_LE(probe.BlocksAtRun - blocksBefore, 2u) << "blocks that ran before an event due before them";

    EXPECT_TRUE(ZSS_BlasterStop(Nothing));
    machine::Stop();
}

}  // namespace
