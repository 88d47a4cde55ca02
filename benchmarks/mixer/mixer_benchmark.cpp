// Blocks of playing voices through the whole update: requests, mixing and conversion. The counter
// ns_per_voice_frame is the loop's processor time divided by active voices times frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "mixer/mix_quality.h"
#include "mixer/mixer.h"

namespace {

// Each benchmark builds a Song, which fills the global voice table and starts the mixer by hand,
// with no device selected; Run then repeats Restart and ZSS_MixUpdateVoices on it between two
// readings of the thread's clock. The small functions below only choose voice count, sample width,
// loop kind, output format and block length. The voice table and the active count are globals, so
// two Songs must not be alive at once.
constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlockFrames = 882;  // 1/50 s
constexpr uint32_t kShortBlockFrames = 44;  // 1/1000 s, as zssrender mixes
constexpr uint32_t kPoints = 16384;

enum Kind { kForwardLoop, kPingPong, kNoLoop };

struct Song {
    // Holds the samples back to back. Each sample's Data points into it, so it must not be resized
    // after the constructor.
    std::vector<uint8_t> data;
    std::vector<ZSS_Sample> samples;
    // Four bytes a frame fit 16-bit stereo, the largest format used here; the mono formats need
    // less. The mixer is given this address, so the buffer has to stay in place too.
    std::vector<uint8_t> output;
    uint32_t voices;
    uint32_t frames;

    // Each of `voices` voices on its own sample; a sample without a loop is restarted when it ends.
    Song(uint32_t voiceCount, bool wide, Kind kind, uint16_t format, uint32_t frameCount)
        : samples(voiceCount), output(frameCount * 4), voices(voiceCount), frames(frameCount) {
        const uint32_t bytes = kPoints * (wide ? 2 : 1);
        data.resize(size_t{bytes} * voices);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
        ZSS_Voices().Table = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
        ZSS_Voices().Active = static_cast<uint16_t>(voices);
        ZSS_MixerInit(kRate, frames, 0, reinterpret_cast<uintptr_t>(output.data()), format);
        for (uint32_t v = 0; v < voices; ++v) {
            ZSS_Sample& s = samples[v];
            s.Length = bytes;
            s.Data = data.data() + size_t{bytes} * v;
            s.Flags = wide ? ZSS_SMP_16BIT : 0;
            if (kind != kNoLoop) {
                // Short loops of different lengths make the voices meet their ends often.
                s.LoopStart = bytes / 4;
                s.LoopEnd = s.LoopStart + (256 + 97 * v) * (wide ? 2 : 1);
                s.Flags |= ZSS_SMP_LOOP | (kind == kPingPong ? ZSS_SMP_PINGPONG : 0);
            }
            ZSS_MixLoadSample(&s);
            ZSS_Voice& voice = ZSS_Voices().Table[v];
            voice.Sample = &s;
            voice.Frequency = 4000 + 1733 * v;  // from well below to above the mixing rate
            voice.FinalVolume = 48;
            voice.FinalPanning = static_cast<uint8_t>(v * 8);
            voice.Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY |
                          ZSS_VF_PANNING;
        }
    }
    ~Song() {
        ZSS_MixerDone();
        for (ZSS_Sample& s : samples) ZSS_MixFreeSample(&s);
        std::free(ZSS_Voices().Table);
        ZSS_Voices().Table = nullptr;
        ZSS_Voices().Active = 0;
    }
    void Restart() {
        for (uint32_t v = 0; v < voices; ++v)
            if ((ZSS_Voices().Table[v].Flags & ZSS_VF_ACTIVE) == 0)
                ZSS_Voices().Table[v].Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START;
    }
};

constexpr uint16_t kStereo16 = ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED;
constexpr uint16_t kMono16 = ZSS_CAP_16BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED;
constexpr uint16_t kMono8 = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_UNSIGNED;

static double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// As an example, 1000 iterations of 882 frames with 32 voices make 28224000 voice frames; 0.05 s
// for them gives about 1.77 ns. The divisor counts all voices for the whole block, even one that
// ends partway through.
void Run(benchmark::State& state, uint32_t voices, bool wide, Kind kind, uint16_t format,
         uint32_t frames = kBlockFrames) {
    Song song(voices, wide, kind, format, frames);
    const double start = ThreadSeconds();
    for (auto _ : state) {
        song.Restart();
        ZSS_MixUpdateVoices();
        // These two calls make the compiler treat the output as read, so the mixing cannot be
        // dropped as unused work.
        benchmark::DoNotOptimize(song.output.data());
        benchmark::ClobberMemory();
    }
    const double seconds = ThreadSeconds() - start;
    const double voiceFrames = static_cast<double>(state.iterations()) * frames * voices;
    state.counters["ns_per_voice_frame"] = seconds * 1e9 / voiceFrames;
}

// Arguments: voices, sample bits, output channels.
void MixForwardLoops(benchmark::State& state) {
    Run(state, static_cast<uint32_t>(state.range(0)), state.range(1) == 16, kForwardLoop,
        state.range(2) == 2 ? kStereo16 : kMono16);
}

void MixPingPong(benchmark::State& state) {
    Run(state, static_cast<uint32_t>(state.range(0)), state.range(1) == 16, kPingPong, kStereo16);
}

void MixWithoutLoops(benchmark::State& state) {
    Run(state, static_cast<uint32_t>(state.range(0)), state.range(1) == 16, kNoLoop, kStereo16);
}

void MixToMono8(benchmark::State& state) {
    Run(state, static_cast<uint32_t>(state.range(0)), state.range(1) == 16, kForwardLoop, kMono8);
}

// With 44 frames instead of 882, the fixed cost of an update is spread over a twentieth of the
// frames.
void MixShortBlocks(benchmark::State& state) {
    Run(state, static_cast<uint32_t>(state.range(0)), state.range(1) == 16, kForwardLoop, kStereo16,
        kShortBlockFrames);
}

// The quality path on 16 voices of 16-bit forward loops, stereo. Arguments: interpolation
// (0 nearest, 1 linear, 2 cubic, 3 sinc), the sinc's scalar form (1) or the vector one where the
// processor has it (0), and ramping.
void MixQuality(benchmark::State& state) {
    ZSS_MixQuality& quality = ZSS_MixQualityChoice();
    quality.Interpolation = static_cast<ZSS_Interpolation>(state.range(0));
    quality.ScalarSinc = state.range(1) != 0;
    quality.Ramping = state.range(2) != 0;
    quality.Gain = 0.5f;  // the quality path even for the nearest point
    Run(state, 16, true, kForwardLoop, kStereo16);
    quality = ZSS_MixQuality{};
}

}  // namespace

BENCHMARK(MixQuality)
    ->ArgNames({"interpolation", "scalar", "ramping"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({3, 1, 1})
    ->Args({3, 0, 1});
BENCHMARK(MixForwardLoops)
    ->ArgNames({"voices", "bits", "channels"})
    ->ArgsProduct({{4, 8, 16, 32}, {8, 16}, {1, 2}});
BENCHMARK(MixPingPong)->ArgNames({"voices", "bits"})->ArgsProduct({{32}, {8, 16}});
BENCHMARK(MixWithoutLoops)->ArgNames({"voices", "bits"})->ArgsProduct({{32}, {8, 16}});
BENCHMARK(MixShortBlocks)->ArgNames({"voices", "bits"})->ArgsProduct({{8, 32}, {8, 16}});
BENCHMARK(MixToMono8)->ArgNames({"voices", "bits"})->ArgsProduct({{32}, {8}});

BENCHMARK_MAIN();
