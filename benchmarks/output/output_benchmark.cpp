// zssrender's output path, step by step, each beside the way it was done before: the channel
// turn, the conversion and the writes. The counter ns_per_frame is the processor time of one
// stereo 16-bit frame. (The mixer's own gain from long blocks is bench_mixer's MixShortBlocks
// against MixForwardLoops.)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "mixer/mixer.h"
#include "platform/audio/audio_sink.h"

namespace {

constexpr uint32_t kFrames = 882;  // a tick at 125 BPM, 44.1 kHz

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The processor time since `start` per frame handled, system calls included.
void PerFrame(benchmark::State& state, double start, uint64_t frames) {
    const double seconds = ThreadSeconds() - start;
    state.counters["ns_per_frame"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(frames));
}

std::vector<uint8_t> Frames(uint32_t count) {
    std::vector<uint8_t> bytes(size_t{count} * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 29 + 7);
    return bytes;
}

// Before: every sample copied on its own into a side buffer.
void TurnBytewise(benchmark::State& state) {
    std::vector<uint8_t> in = Frames(kFrames), out(in.size());
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (uint32_t f = 0; f < kFrames; ++f) {
            std::memcpy(&out[4 * f], &in[4 * f + 2], 2);
            std::memcpy(&out[4 * f + 2], &in[4 * f], 2);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerFrame(state, start, kFrames);
}
BENCHMARK(TurnBytewise);

void TurnInPlace(benchmark::State& state) {
    std::vector<uint8_t> frames = Frames(kFrames);
    const double start = ThreadSeconds();
    for (auto _ : state) {
        ZSS_AudioTurnStereo(frames.data(), kFrames, 16);
        benchmark::DoNotOptimize(frames.data());
        benchmark::ClobberMemory();
    }
    PerFrame(state, start, kFrames);
}
BENCHMARK(TurnInPlace);

// Before: the clamp of each value in plain code, eight at a time.
void ConvertByClamp(benchmark::State& state) {
    std::vector<int32_t> mixed(2 * kFrames);
    for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<int32_t>(i * 2654435761u) >> 6;
    std::vector<int16_t> out(mixed.size());  // 1764 values: the last four are left out here
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (size_t i = 0; i + 8 <= mixed.size(); i += 8) {
            int16_t words[8];
            for (size_t k = 0; k < 8; ++k)
                words[k] = static_cast<int16_t>(std::clamp(mixed[i + k] >> 8, -32768, 32767));
            std::memcpy(&out[i], words, sizeof words);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerFrame(state, start, kFrames);
}
BENCHMARK(ConvertByClamp);

void ConvertByPacking(benchmark::State& state) {
    std::vector<uint8_t> out(size_t{kFrames} * 4);
    ZSS_MixerInit(44100, kFrames, 0, reinterpret_cast<uintptr_t>(out.data()), ZSS_CAP_16BIT | ZSS_CAP_STEREO);
    for (uint32_t i = 0; i < 2 * kFrames; ++i)
        ZSS_Mixer().State->MixBuffer[i] = static_cast<int32_t>(i * 2654435761u) >> 6;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        ZSS_MixConvert();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ZSS_MixerDone();
    PerFrame(state, start, kFrames);
}
BENCHMARK(ConvertByPacking);

// Writes to /dev/null: 44 frames (a 1 ms block, as before) or 64 Ki frames (256 KB) at a time.
void RawWrites(benchmark::State& state) {
    const uint32_t frames = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> bytes = Frames(frames);
    int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ZSS_AudioSink* sink = ZSS_AudioOpenRaw(fd, {44100, 2, 16});
    const double start = ThreadSeconds();
    for (auto _ : state) ZSS_AudioWriteHostOrder(sink, bytes.data(), frames);
    ZSS_AudioClose(sink);
    ::close(fd);
    PerFrame(state, start, frames);
}
BENCHMARK(RawWrites)->Arg(44)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
