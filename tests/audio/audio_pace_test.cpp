// The pace of the sinks against the machine clock: how long a write waits, and when the pace
// starts over.
#include <gtest/gtest.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"

namespace {

constexpr uint64_t Ms = 1'000'000;
constexpr uint32_t Rate = 1000;  // one frame a millisecond

bool DeviceHolds = false;
bool Holding(ZSS_AudioSink*) { return DeviceHolds; }
bool Write(ZSS_AudioSink*, const void*, uint32_t) { return true; }
void Close(ZSS_AudioSink*) {}
const ZSS_AudioSinkOps WithoutClock = {ZSS_AudioKind::Silent, Write, Close, nullptr};
const ZSS_AudioSinkOps WithClock = {ZSS_AudioKind::Alsa, Write, Close, Holding};

struct PaceCase {
    const char* Name;
    const ZSS_AudioSinkOps* Ops;
    bool Holds;
    uint64_t BufferMs;
    uint64_t WrittenMs;
    uint64_t NowMs;
    uint64_t WaitMs;      // what the write waits
    int64_t NewStartMs;   // where the pace starts afterwards (it starts at 1000 ms)
};

TEST(AudioPace, WriteWaitsToStayItsLeadAhead) {
    const PaceCase cases[] = {
        // 60 ms ahead of the clock at most, beyond what the device buffers.
        {"on time", &WithoutClock, false, 0, 500, 1500, 0, 1000},
        {"within the lead", &WithoutClock, false, 0, 560, 1500, 0, 1000},
        {"ahead", &WithoutClock, false, 0, 900, 1500, 340, 1000},
        {"a device that never blocks", &WithClock, false, 100, 900, 1500, 240, 1000},
        {"within the device's buffer", &WithClock, false, 100, 650, 1500, 0, 1000},
        // A device whose clock runs fast holds the writer back itself: the pace follows it.
        {"a device that holds its buffer", &WithClock, true, 100, 900, 1500, 0, 760},
        // Behind by more than 200 ms: the pace starts over from now, without a burst.
        {"slightly behind", &WithoutClock, false, 0, 300, 1500, 0, 1000},
        {"far behind", &WithoutClock, false, 0, 100, 1500, 0, 1400},
    };
    for (const PaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeviceHolds = c.Holds;
        ZSS_AudioSink* sink = ZSS_AudioNewSink(c.Ops, {Rate, 1, 8});
        sink->PaceStartNs = 1000 * Ms;
        sink->BufferNs = c.BufferMs * Ms;
        sink->FramesWritten = c.WrittenMs;
        EXPECT_EQ(ZSS_AudioPaceWaitNs(sink, c.NowMs * Ms), c.WaitMs * Ms);
        EXPECT_EQ(sink->PaceStartNs, c.NewStartMs * static_cast<int64_t>(Ms));
        ZSS_AudioClose(sink);
    }
}

}  // namespace
