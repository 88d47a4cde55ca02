// A card sink that keeps real time as a sound card does, and stalls once: a write waits while what
// was written runs more than 60 ms ahead, and after a gap the count starts over. Half a second of
// frames in, one write stands still for the stall given, as when the host falls behind or the
// program is stopped. One per test program: the card calls it through plain routines.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/audio/card_audio.h"

struct StallingSink {
    using Clock = std::chrono::steady_clock;
    uint32_t Rate = 44100;
    Clock::duration Stall = std::chrono::seconds(1);
    Clock::time_point Start;
    uint64_t Frames = 0;
    bool Stalled = false;
    std::atomic<bool> StallOver{false};
};

inline StallingSink TheStallingSink;

inline ZSS_AudioSink* StallingSinkOpen(const ZSS_AudioFormat&) {
    TheStallingSink.Start = StallingSink::Clock::now();
    TheStallingSink.Frames = 0;
    return reinterpret_cast<ZSS_AudioSink*>(&TheStallingSink);
}

inline bool StallingSinkWrite(ZSS_AudioSink*, const void*, uint32_t frames) {
    StallingSink& sink = TheStallingSink;
    if (!sink.Stalled && sink.Frames >= sink.Rate / 2) {
        sink.Stalled = true;
        std::this_thread::sleep_for(sink.Stall);
        sink.StallOver = true;
    }
    sink.Frames += frames;
    auto written = std::chrono::nanoseconds(sink.Frames * 1'000'000'000ull / sink.Rate);
    auto ahead = sink.Start + written - StallingSink::Clock::now();
    if (ahead < -std::chrono::milliseconds(200)) {
        sink.Start = StallingSink::Clock::now() - written;
    } else if (ahead > std::chrono::milliseconds(60)) {
        std::this_thread::sleep_for(ahead - std::chrono::milliseconds(60));
    }
    return true;
}

inline void StallingSinkClose(ZSS_AudioSink*) {}

inline const ZSS_CardAudioOps StallingAudio = {StallingSinkOpen, StallingSinkWrite, StallingSinkClose};

// The rate and the stall of the next open.
inline void StallingSinkUse(uint32_t rate, StallingSink::Clock::duration stall) {
    TheStallingSink.Rate = rate;
    TheStallingSink.Stall = stall;
    TheStallingSink.Stalled = false;
    TheStallingSink.StallOver = false;
}
// Whether the stall ended within ten seconds, which only keeps a broken run from hanging.
inline bool StallingSinkWaitForStallEnd() {
    for (int i = 0; i < 200 && !TheStallingSink.StallOver; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TheStallingSink.StallOver;
}
