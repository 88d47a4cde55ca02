// The amplifier-mixer in real time after its thread stood still for a while, as when the program
// is stopped with Ctrl-Z and continued: the stream catches up with machine time instead of
// staying behind it for good, every completion overdue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/engine.h"
#include "devices/os2/dart.h"
#include "mixer/mixer.h"
#include "platform/machine/clock.h"
#include "platform/os2/dart_internal.h"
#include "tests/support/stalling_sink.h"

namespace {

constexpr uint32_t Rate = 44100;
constexpr auto Stall = std::chrono::seconds(2);

void Nothing() {}

TEST(DartStall, AStreamThatStoodStillCatchesUpWithMachineTime) {
    machine::Stop();
    machine::SelectMode(machine::ClockMode::Real);
    StallingSinkUse(Rate, Stall);
    os2emu::DartAudioUse(&StallingAudio);
    machine::Start();
    ZSS_RegisterDartDevice();
    ASSERT_TRUE(DartStartOutput(Nothing));

    // The deadline only keeps a broken run from hanging.
    ASSERT_TRUE(StallingSinkWaitForStallEnd());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    uint64_t playhead, now;
    {
        std::lock_guard<std::mutex> lock(os2emu::dart::Audio.Lock);
        playhead = os2emu::dart::Audio.PlayheadNs;
        now = machine::TimeNs();
    }
    // The device keeps buffers queued ahead of machine time; left behind after the stall, the
    // written stream would end about the stall's length before now.
    EXPECT_GE(playhead + 500'000'000, now) << "the stream ends " << (now - playhead) / 1'000'000 << " ms before now";

    DartStopOutput(Nothing);
    if (ZSS_Mixer().Ready) ZSS_MixerDone();
    os2emu::DartAudioShutdown();
    os2emu::DartAudioUse(nullptr);
    machine::Stop();
}

}  // namespace
