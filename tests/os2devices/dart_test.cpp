// The direct audio device against the emulated amplifier-mixer, with the audio system held so
// that the test delivers the completions itself.
#include <thread>

#include "core/engine.h"
#include "core/platform.h"
#include "devices/os2/dart.h"
#include "mixer/mixer.h"
#include "player/player.h"
#include "tests/os2devices/os2_fixture.h"

namespace {

// Counts the calls of the player routine. Tests hand CountCalls to the start and read this to see
// how much was rendered; it outlives a single test, so SetUp sets it back to 0.
uint32_t RoutineCalls = 0;
void CountCalls() { ++RoutineCalls; }

class DartTest : public Os2Test {
protected:
    // The audio system is held before any test starts output, so a buffer completes only when the
    // test calls DartAudioComplete and queue contents and call counts stay exact.
    void SetUp() override {
        Os2Test::SetUp();
        os2emu::DartAudioHold(true);
        ZSS_RegisterDartDevice();
        RoutineCalls = 0;
    }
    // Several tests end with output still running. The mixer is then shut down here, before the
    // base fixture goes; after a completed stop Ready is already false and the call is skipped.
    void TearDown() override {
        if (ZSS_Mixer().Ready) ZSS_MixerDone();
        Os2Test::TearDown();
    }
    // Turns a queued pointer into its place in DartBuffers by pointer subtraction, so it holds
    // only for pointers into that array; null gives -1.
    static int BufferIndex(const MCI_MIX_BUFFER* b) { return b == nullptr ? -1 : static_cast<int>(b - DartBuffers); }
    // Lists the queued buffers by index, oldest first, so back() is the one queued last. The count
    // returned may exceed the array, hence the second bound in the loop.
    static std::vector<int> Queued() {
        MCI_MIX_BUFFER* q[32];
        const uint32_t n = os2emu::DartAudioQueued(q, 32);
        std::vector<int> indexes;
        for (uint32_t i = 0; i < n && i < 32; ++i) indexes.push_back(BufferIndex(q[i]));
        return indexes;
    }
    // True if an entry has this message and at least the given flags; flags of 0 match any entry
    // with the message.
    static bool Logged(USHORT message, ULONG flags) {
        for (uint32_t i = 0; i < os2emu::MciLogCount(); ++i)
            if (os2emu::MciLogAt(i).Message == message && (os2emu::MciLogAt(i).Flags & flags) == flags) return true;
        return false;
    }
};

TEST_F(DartTest, RegistrationFillsTheRecord) {
    EXPECT_EQ(Lines(), std::vector<std::string>{"DEV_INIT: Device - OS/2 Warp Direct Audio (DART) Device Driver 0.0.2ALPHA"});
    EXPECT_TRUE(ZSS_DartDevice.Available);
    EXPECT_EQ(ZSS_DartDevice.Caps, 0x5A);
    EXPECT_EQ(ZSS_DartDevice.MixFrequency, 44100);
    EXPECT_EQ(ZSS_DartDevice.MaxVoices, 256);
}

TEST_F(DartTest, StartComputesChunksAndBuffersAndQueuesTwoSilentOnes) {
    ASSERT_TRUE(DartStartOutput(CountCalls));
    EXPECT_EQ(ZSS_Player().TickStep, 6628u);
    // 44100 / 245 makes 180 routine calls a second. A 16-bit stereo frame takes 4 bytes, so one
    // call fills 245 x 4 = 980 bytes, and a buffer of 23520 holds 24 calls.
    EXPECT_EQ(DartFramesPerCall, 245u);
    EXPECT_EQ(DartBytesPerCall, 980u);
    EXPECT_EQ(DartBufferParms.ulNumBuffers, 4u);
    EXPECT_EQ(DartBufferParms.ulBufferSize, 23520u);
    for (const MCI_MIX_BUFFER& b : DartBuffers) EXPECT_EQ(b.ulBufferLength, 23520u);
    EXPECT_EQ(os2emu::MciLogAt(0).Message, MCI_OPEN);
    EXPECT_EQ(os2emu::MciLogAt(0).Flags, 0x3002u);
    EXPECT_EQ(ZSS_Mixer().State->OutputFormat, ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED | ZSS_CAP_MIXED);
    EXPECT_EQ(ZSS_Mixer().State->BlockFrames, 245u);
    EXPECT_EQ(Queued(), (std::vector<int>{0, 1}));
    EXPECT_EQ(DartNextBuffer, 2u);
    // The two buffers queued at the start are silence: the routine has not run yet.
    EXPECT_EQ(RoutineCalls, 0u);
    EXPECT_EQ(Lines().back(), "DEV_INIT: Starting DART Device Driver output...");
}

TEST_F(DartTest, EachCompletionRendersTheNextBufferInTurn) {
    ASSERT_TRUE(DartStartOutput(CountCalls));
    // Buffers 0 and 1 went out at the start, so rendering begins at 2 and wraps after 3. Each
    // completion takes one buffer off and adds one, which keeps two queued.
    const int expected[] = {2, 3, 0, 1, 2, 3};
    for (int index : expected) {
        const uint32_t before = RoutineCalls;
        ASSERT_TRUE(os2emu::DartAudioComplete());
        EXPECT_EQ(RoutineCalls - before, 24u);
        const std::vector<int> q = Queued();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_EQ(q.back(), index);
    }
}

TEST_F(DartTest, AStreamErrorRequeuesAllBuffersOnlyForItsStatus) {
    ASSERT_TRUE(DartStartOutput(CountCalls));
    ASSERT_TRUE(os2emu::DartAudioComplete());
    ASSERT_TRUE(os2emu::DartAudioComplete());
    ASSERT_TRUE(os2emu::DartAudioComplete());
    const uint32_t next = DartNextBuffer;
    // With a status of 1234 the event is acknowledged with 1 but changes nothing, even though the
    // write-complete flag is set as well.
    EXPECT_EQ(DartEvent(1234, nullptr, MIX_STREAM_ERROR | MIX_WRITE_COMPLETE), 1);
    EXPECT_EQ(Queued().size(), 2u);
    os2emu::DartAudioReportDry();
    // Three completions rendered 2, 3 and 0 and left 3 and 0 queued. The requeue appends all four
    // in index order behind them and leaves DartNextBuffer alone.
    EXPECT_EQ(Queued(), (std::vector<int>{3, 0, 0, 1, 2, 3}));
    EXPECT_EQ(DartNextBuffer, next);
    EXPECT_EQ(RoutineCalls, 72u);  // nothing rendered for the requeue
    EXPECT_EQ(DartEvent(0, nullptr, 0x40), 1);
    EXPECT_EQ(Queued().size(), 6u);
}

TEST_F(DartTest, StopWaitsForTheEventRoutineToStopTheStream) {
    ASSERT_TRUE(DartStartOutput(CountCalls));
    // Attached, this thread holds machine time while it is busy, as a program's thread does: the
    // stop's bounded wait cannot run out before the completion below has been delivered.
    machine::AttachProgramThread();
    bool stopped = false;
    std::thread stopper([&] { stopped = DartStopOutput(CountCalls); });
    // The next completion finds the stop request: it stops the stream and renders nothing.
    while (!std::atomic_ref<bool>(DartStopRequested).load()) std::this_thread::yield();
    // Both results are kept in variables and checked after the join: an ASSERT that returned
    // earlier would destroy a joinable thread, which ends the program.
    const bool releasedEarly = Logged(MCI_BUFFER, MCI_DEALLOCATE_MEMORY);
    const bool completed = os2emu::DartAudioComplete();
    {
        machine::ProgramWait wait;
        stopper.join();
    }
    machine::DetachProgramThread();
    EXPECT_FALSE(releasedEarly);
    ASSERT_TRUE(completed);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(RoutineCalls, 0u);
    // A release or close missing from the log keeps index 0 and fails the comparisons below.
    uint32_t stop = 0, release = 0, close = 0;
    for (uint32_t i = 0; i < os2emu::MciLogCount(); ++i) {
        const os2emu::MciLogEntry e = os2emu::MciLogAt(i);
        if (e.Message == MCI_STOP) stop = i;
        if (e.Message == MCI_BUFFER && (e.Flags & MCI_DEALLOCATE_MEMORY)) release = i;
        if (e.Message == MCI_CLOSE) close = i;
    }
    EXPECT_LT(stop, release);
    EXPECT_LT(release, close);
    EXPECT_FALSE(os2emu::DartAudioOpen());
    EXPECT_FALSE(ZSS_Mixer().Ready);
    EXPECT_EQ(Lines().back(), "DEV_INIT: DART Device Driver output stopped.");
}

TEST_F(DartTest, StopReportsSuccessWhenTheReleaseFailsAndSkipsTheClose) {
    ASSERT_TRUE(DartStartOutput(CountCalls));
    os2emu::MciFailNext(MCI_BUFFER, MCI_DEALLOCATE_MEMORY);
    // DartStopOutput blocks this thread until a completion arrives, so a second thread delivers it
    // once the stop request is visible.
    std::thread completer([] {
        while (!std::atomic_ref<bool>(DartStopRequested).load()) std::this_thread::yield();
        os2emu::DartAudioComplete();
    });
    EXPECT_TRUE(DartStopOutput(CountCalls));
    completer.join();
    EXPECT_FALSE(Logged(MCI_CLOSE, 0));
    EXPECT_TRUE(os2emu::DartAudioOpen());
    EXPECT_EQ(Lines().back(), "DEV_INIT: DART Device Driver output stopped.");
    // The next start closes what was left open and starts afresh.
    EXPECT_TRUE(DartStartOutput(CountCalls));
}

TEST_F(DartTest, AFailedOpenOrSetupFailsTheStartAndLeavesNothingOpen) {
    for (USHORT message : {MCI_OPEN, MCI_MIXSETUP, MCI_BUFFER}) {
        Output.clear();
        os2emu::MciFailNext(message, 0);
        EXPECT_FALSE(DartStartOutput(CountCalls)) << message;
        EXPECT_EQ(Lines().at(0), "DEV_FAIL: ERROR! Failed to start DART Device Driver output!");
        EXPECT_EQ(Lines().at(1), "DEV_FAIL:        - There is not enough memory for the command.");
        EXPECT_FALSE(os2emu::DartAudioOpen());
        EXPECT_FALSE(ZSS_Mixer().Ready);
    }
}

}  // namespace

// The mixer writes through a selector only when one is given; OS/2 has none to give.
TEST(Os2Memory, ThereAreNoSegments) { EXPECT_EQ(ZSS_SelectorAddress(8, 0, 16), nullptr); }
