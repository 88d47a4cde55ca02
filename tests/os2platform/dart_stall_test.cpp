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

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t Rate = 44100;
constexpr auto Stall = std::chrono::seconds(2);

// Keeps real time as a sound card does: a write waits while what was written runs more than
// 60 ms ahead, and after a gap the count starts over. Half a second in, one write stalls.
struct StallingSink {
    Clock::time_point Start;
    uint64_t Frames = 0;
    bool Stalled = false;
    std::atomic<bool> StallOver{false};
};
StallingSink Sink;

ZSS_AudioSink* SinkOpen(const ZSS_AudioFormat&) {
    Sink.Start = Clock::now();
    Sink.Frames = 0;
    return reinterpret_cast<ZSS_AudioSink*>(&Sink);
}

bool SinkWrite(ZSS_AudioSink*, const void*, uint32_t frames) {
    if (!Sink.Stalled && Sink.Frames >= Rate / 2) {
        Sink.Stalled = true;
        std::this_thread::sleep_for(Stall);
        Sink.StallOver = true;
    }
    Sink.Frames += frames;
    auto written = std::chrono::nanoseconds(Sink.Frames * 1'000'000'000ull / Rate);
    auto ahead = Sink.Start + written - Clock::now();
    if (ahead < -std::chrono::milliseconds(200)) {
        Sink.Start = Clock::now() - written;
    } else if (ahead > std::chrono::milliseconds(60)) {
        std::this_thread::sleep_for(ahead - std::chrono::milliseconds(60));
    }
    return true;
}

void SinkClose(ZSS_AudioSink*) {}

const ZSS_CardAudioOps StallingAudio = {SinkOpen, SinkWrite, SinkClose};

void Nothing() {}

TEST(DartStall, AStreamThatStoodStillCatchesUpWithMachineTime) {
    machine::Stop();
    machine::SelectMode(machine::ClockMode::Real);
    os2emu::DartAudioUse(&StallingAudio);
    machine::Start();
    ZSS_RegisterDartDevice();
    ASSERT_TRUE(DartStartOutput(Nothing));

    // The deadline only keeps a broken run from hanging.
    for (int i = 0; i < 200 && !Sink.StallOver; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Sink.StallOver);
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
