// One block of 32 playing voices through the whole update: requests, mixing and conversion.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/device.h"
#include "mixer/mixer.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlockFrames = 882;  // 1/50 s
constexpr uint32_t kPoints = 16384;

struct Song {
    std::vector<uint8_t> data;
    std::vector<ZSS_Sample> samples;
    std::vector<uint8_t> output;

    // Every voice on its own sample of `kind`: 0 forward loop, 1 ping-pong loop, 2 no loop (restarted when it ends).
    Song(bool wide, int kind, uint16_t format) : samples(ZSS_MAX_VOICES), output(kBlockFrames * 4) {
        const uint32_t bytes = kPoints * (wide ? 2 : 1);
        data.resize(bytes * ZSS_MAX_VOICES);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + (i >> 7));
        ZSS_VoiceTable = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
        ZSS_ActiveVoices = ZSS_MAX_VOICES;
        ZSS_MixerInit(kRate, kBlockFrames, 0, reinterpret_cast<uintptr_t>(output.data()), format);
        for (uint32_t v = 0; v < ZSS_MAX_VOICES; ++v) {
            ZSS_Sample& s = samples[v];
            s.Length = bytes;
            s.Data = data.data() + size_t{bytes} * v;
            s.Flags = wide ? ZSS_SMP_16BIT : 0;
            if (kind != 2) {
                // Short loops of different lengths make the voices meet their ends often.
                s.LoopStart = bytes / 4;
                s.LoopEnd = s.LoopStart + (256 + 97 * v) * (wide ? 2 : 1);
                s.Flags |= ZSS_SMP_LOOP | (kind == 1 ? ZSS_SMP_PINGPONG : 0);
            }
            ZSS_MixLoadSample(&s);
            ZSS_Voice& voice = ZSS_VoiceTable[v];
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
        std::free(ZSS_VoiceTable);
        ZSS_VoiceTable = nullptr;
        ZSS_ActiveVoices = 0;
    }
    void Restart() {
        for (uint32_t v = 0; v < ZSS_MAX_VOICES; ++v)
            if ((ZSS_VoiceTable[v].Flags & ZSS_VF_ACTIVE) == 0)
                ZSS_VoiceTable[v].Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START;
    }
};

void MixBlocks(benchmark::State& state, bool wide, int kind, uint16_t format) {
    Song song(wide, kind, format);
    for (auto _ : state) {
        song.Restart();
        ZSS_MixUpdateVoices();
        benchmark::DoNotOptimize(song.output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlockFrames * ZSS_MAX_VOICES);
}

constexpr uint16_t kStereo16 = ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED;
constexpr uint16_t kMono8 = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_UNSIGNED;

}  // namespace

BENCHMARK_CAPTURE(MixBlocks, Stereo16_Samples8_Loop, false, 0, kStereo16);
BENCHMARK_CAPTURE(MixBlocks, Stereo16_Samples16_Loop, true, 0, kStereo16);
BENCHMARK_CAPTURE(MixBlocks, Stereo16_Samples8_PingPong, false, 1, kStereo16);
BENCHMARK_CAPTURE(MixBlocks, Stereo16_Samples16_NoLoop, true, 2, kStereo16);
BENCHMARK_CAPTURE(MixBlocks, Mono8_Samples8_Loop, false, 0, kMono8);

BENCHMARK_MAIN();
