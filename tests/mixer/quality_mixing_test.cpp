// The quality path: with the system's settings it is the system's mix; the sinc's two forms
// agree; the sample copies read across loop points; ramps, fades, tails and the stereo separation.
#include <algorithm>
#include <cmath>
#include <random>

#include "mixer/mix_interpolate.h"
#include "mixer/mix_quality.h"
#include "mixer/mix_quality_state.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
constexpr uint16_t kFloatMono = ZSS_CAP_FLOAT | ZSS_CAP_16BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED;
constexpr uint16_t kFloatStereo = ZSS_CAP_FLOAT | ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED;

std::vector<int> SinePoints(int points, int amplitude) {
    std::vector<int> values;
    for (int i = 0; i < points; ++i)
        values.push_back(static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * i / points))));
    return values;
}

class QualityTest : public MixerTest {
protected:
    void TearDown() override {
        MixerTest::TearDown();
        ZSS_MixQualityChoice() = ZSS_MixQuality{};
    }
    // The mixer over a float buffer of `frames` frames.
    void StartFloat(uint32_t rate, uint32_t frames, uint16_t format) {
        floats.assign(size_t{frames} * 2, -99.0f);
        ASSERT_TRUE(ZSS_MixerInit(rate, frames, 0, reinterpret_cast<uintptr_t>(floats.data()), format));
    }
    std::vector<float> FloatBlock() {
        ZSS_MixUpdateVoices();
        const size_t values = ZSS_Mixer().State->BlockFrames * ((ZSS_Mixer().State->OutputFormat & ZSS_CAP_STEREO) ? 2 : 1);
        return std::vector<float>(floats.begin(), floats.begin() + static_cast<long>(values));
    }
    std::vector<float> floats;
};

// What the voice layer sends for a new volume.
void SetVolume(ZSS_Voice& v, uint8_t volume) {
    v.FinalVolume = volume;
    v.Flags |= ZSS_VF_VOLUME;
}
}  // namespace

// Float output forces the quality path; with the nearest point and no ramps its frames, times
// 32768 and rounded down, are the system mixer's 16-bit frames, clipped or not.
TEST_F(QualityTest, SystemSettingsInFloatAreTheSystemMix) {
    std::mt19937 random(27);
    std::uniform_int_distribution<int> narrow(-128, 127), wide(-32768, 32767);
    std::vector<int> a(3000), b(1777), c(640);
    for (int& p : a) p = wide(random);
    for (int& p : b) p = narrow(random);
    for (int& p : c) p = wide(random);
    TestSample plain(a, true), forward(b, false, ZSS_SMP_LOOP, 100, 1700),
        pingpong(c, true, ZSS_SMP_LOOP | ZSS_SMP_PINGPONG, 200, 1001);
    TestSample* samples[] = {&plain, &forward, &pingpong};
    auto play = [&](std::vector<std::vector<uint8_t>>* pcm, std::vector<std::vector<float>>* frames) {
        for (uint32_t i = 0; i < 12; ++i)
            Play(i, *samples[i % 3], 3000 + 9000 * i, static_cast<uint8_t>(10 + 5 * i), static_cast<uint8_t>(21 * i));
        for (int block = 0; block < 20; ++block) {
            if (block == 7) SetVolume(Voice(3), 0);
            if (block == 9) Play(4, plain, 70000);
            if (pcm != nullptr) {
                ZSS_MixUpdateVoices();
                pcm->emplace_back(output.begin(), output.begin() + 4 * 300);
            } else {
                frames->push_back(FloatBlock());
            }
        }
        ZSS_MixerDone();
    };
    std::vector<std::vector<uint8_t>> pcm;
    std::vector<std::vector<float>> frames;
    Start(44100, 300, kStereo16);
    ASSERT_EQ(ZSS_Mixer().State->Quality, nullptr);
    play(&pcm, nullptr);
    StartFloat(44100, 300, kFloatStereo);
    ASSERT_NE(ZSS_Mixer().State->Quality, nullptr);
    play(nullptr, &frames);
    size_t clipped = 0;
    for (size_t block = 0; block < pcm.size(); ++block) {
        for (size_t i = 0; i < 600; ++i) {
            const int16_t word = static_cast<int16_t>(pcm[block][2 * i] | pcm[block][2 * i + 1] << 8);
            const double scaled = std::clamp(std::floor(frames[block][i] * 32768.0), -32768.0, 32767.0);
            clipped += scaled != std::floor(frames[block][i] * 32768.0);
            ASSERT_EQ(word, scaled) << "block " << block << " value " << i;
        }
    }
    EXPECT_GT(clipped, 0u);  // loud enough that clipping is part of what agrees
}

TEST_F(QualityTest, VectorSincIsTheScalarSinc) {
    if (!ZSS_MixVectorSincAvailable()) GTEST_SKIP() << "no AVX2 and FMA here";
    ZSS_MixQualityChoice().Interpolation = ZSS_Interpolation::Sinc;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> wide(-32768, 32767), narrow(-128, 127);
    for (bool sixteen : {false, true}) {
        std::vector<int> points(5000);
        for (int& p : points) p = sixteen ? wide(random) : narrow(random);
        TestSample sample(points, sixteen);
        ASSERT_TRUE(ZSS_MixLoadSample(&sample.record));
        const ZSS_SampleCopy* copy = ZSS_MixFindSampleCopy(ZSS_MixQualityEngine().Copies, &sample.record);
        ASSERT_NE(copy, nullptr);
        const ZSS_KernelTable scalar = ZSS_MixKernels(true), vector = ZSS_MixKernels(false);
        for (double step : {0.19, 0.99, 1.2, 1.517, 2.5, 3.5, 5.0, 7.5, 11.0}) {
            SCOPED_TRACE(step);
            const uint64_t fixed = static_cast<uint64_t>(step * 65536);
            ZSS_KernelRun run{copy->Points, fixed, &ZSS_SincBandFor(ZSS_SincBands(), fixed)};
            std::vector<float> a(301), b(301);
            const uint64_t start = (uint64_t{10} << 16) + 12345;
            EXPECT_EQ(scalar.Routines[3][sixteen](run, start, a.data(), 301),
                      vector.Routines[3][sixteen](run, start, b.data(), 301));
            for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], sixteen ? 0.05 : 0.0005) << i;
        }
    }
}

// A copy continues with the loop after its end, and its second pass has the loop's end before
// the loop's start; a sample without a loop has silence on either side.
TEST_F(QualityTest, CopiesReadAcrossTheLoop) {
    ZSS_MixQualityChoice().Interpolation = ZSS_Interpolation::Cubic;
    std::vector<int> points(40);
    for (int i = 0; i < 40; ++i) points[i] = 100 + i;
    TestSample looped(points, true, ZSS_SMP_LOOP, 2 * 30, 2 * 37), plain(points, false);
    ASSERT_TRUE(ZSS_MixLoadSample(&looped.record));
    ASSERT_TRUE(ZSS_MixLoadSample(&plain.record));
    const ZSS_SampleCopies& copies = ZSS_MixQualityEngine().Copies;
    const ZSS_SampleCopy* l = ZSS_MixFindSampleCopy(copies, &looped.record);
    const ZSS_SampleCopy* p = ZSS_MixFindSampleCopy(copies, &plain.record);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(p, nullptr);
    auto at = [](const ZSS_SampleCopy* c, long i) {
        int16_t v;
        std::memcpy(&v, c->Points + 2 * i, 2);
        return int{v};
    };
    EXPECT_EQ(l->LoopedOffset % 7, 0u);
    EXPECT_GE(l->LoopedOffset, 64u);
    for (long j = 0; j < 100; ++j) EXPECT_EQ(at(l, 37 + j), 130 + j % 7) << j;
    for (long k = 1; k <= 64; ++k) EXPECT_EQ(at(l, l->LoopedOffset + 30 - k), 130 + ((7 - k % 7) % 7)) << k;
    for (long k = 1; k <= 64; ++k) {
        EXPECT_EQ(static_cast<int8_t>(p->Points[-k]), 0);
        EXPECT_EQ(static_cast<int8_t>(p->Points[39 + k]), 0);
    }
    ZSS_MixFreeSample(&plain.record);
    EXPECT_EQ(ZSS_MixFindSampleCopy(copies, &plain.record), nullptr);
}

// A 16-point sine loop read through the sinc is the sine, across every pass of the loop, below
// and above the output rate.
TEST_F(QualityTest, SincLoopIsTheSine) {
    ZSS_MixQualityChoice().Interpolation = ZSS_Interpolation::Sinc;
    TestSample sine(SinePoints(16, 30000), true, ZSS_SMP_LOOP, 0, 32);
    for (uint32_t frequency : {8363u, 66904u}) {
        SCOPED_TRACE(frequency);
        StartFloat(44100, 4096, kFloatMono);
        Play(0, sine, frequency);
        const std::vector<float> first = FloatBlock();
        const std::vector<float> block = FloatBlock();
        const ZSS_MixVoice& mix = Mix(0);
        const double step = mix.StepWhole + mix.StepFraction / 65536.0;
        const double scale = 30000.0 * 64 / 8388608.0;  // volume 64 in mono
        double worst = 0;
        for (size_t f = 0; f < block.size(); ++f) {
            const double position = static_cast<double>(f + 4096) * step;
            worst = std::max(worst, std::fabs(block[f] - scale * std::sin(2 * M_PI * position / 16)));
        }
        EXPECT_LT(worst / scale, 2e-4);  // below -74 dB of the peak at every frame
        ZSS_MixerDone();
    }
}

// With ramping a volume change, a stop, a restart and a sample's end move over the ramp; without
// it, in one frame.
TEST_F(QualityTest, RampsFadesAndTails) {
    const std::vector<int> level(4000, 20000);
    TestSample held(level, true, ZSS_SMP_LOOP, 0, 8000), once(std::vector<int>(300, 20000), true);
    const double full = 20000.0 * 64 / 8388608.0;
    auto largestStep = [](const std::vector<float>& x, float before) {
        double step = std::fabs(x[0] - before);
        for (size_t f = 1; f < x.size(); ++f) step = std::max<double>(step, std::fabs(x[f] - x[f - 1]));
        return step;
    };
    for (bool ramping : {false, true}) {
        SCOPED_TRACE(ramping);
        ZSS_MixQualityChoice().Ramping = ramping;
        StartFloat(44100, 1000, kFloatMono);
        const uint32_t ramp = ZSS_Mixer().State->Quality->ChangeRamp;
        EXPECT_EQ(ramp, 66u);  // 1.5 ms
        Play(0, held, 44100);
        std::vector<float> x = FloatBlock();
        EXPECT_NEAR(x.back(), full, 1e-6);
        // A cut to volume 0.
        SetVolume(Voice(0), 0);
        x = FloatBlock();
        EXPECT_EQ(x.back(), 0.0f);
        EXPECT_NEAR(largestStep(x, static_cast<float>(full)), ramping ? full / ramp : full, full * 1e-3);
        // A stop, and a new note on the voice while the fading one still sounds.
        SetVolume(Voice(0), 64);
        FloatBlock();
        Voice(0).Flags |= ZSS_VF_STOP;
        x = FloatBlock();
        EXPECT_EQ(x.back(), 0.0f);
        EXPECT_NEAR(largestStep(x, static_cast<float>(full)), ramping ? full / ramp : full, full * 1e-3);
        Play(0, held, 44100);
        FloatBlock();
        Play(0, once, 44100);
        x = FloatBlock();
        // The new note starts over 1 ms beside the old one's fade: the sum never steps far.
        EXPECT_LT(largestStep(x, static_cast<float>(full)), ramping ? 2 * full / ramp : 1.01 * full);
        // The short sample ends 300 frames in: its level is taken down by the tail.
        EXPECT_EQ(x.back(), 0.0f);
        EXPECT_LT(largestStep(std::vector<float>(x.begin() + 250, x.end()), x[249]), ramping ? 1.01 * full / ramp : 1.01 * full);
        EXPECT_EQ(Voice(0).Flags & ZSS_VF_ACTIVE, 0u);
        ZSS_MixerDone();
    }
}

TEST_F(QualityTest, StereoSeparation) {
    TestSample level(std::vector<int>(2000, 10000), true, ZSS_SMP_LOOP, 0, 4000);
    struct Case {
        uint16_t Percent;
        double First, Second;  // of a voice panned to 192, whose weights are 193 and 64 (x 64 / 64)
    };
    const double unit = 10000.0 / 8388608.0;
    const Case cases[] = {{100, 193, 64}, {0, 128.5, 128.5}, {200, 257.5, -0.5}, {50, 160.75, 96.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Percent);
        ZSS_MixQualityChoice().Separation = c.Percent;
        StartFloat(44100, 64, kFloatStereo);
        Play(0, level, 44100, 64, 192);
        const std::vector<float> x = FloatBlock();
        EXPECT_NEAR(x[126], c.First * unit, 1e-6);
        EXPECT_NEAR(x[127], c.Second * unit, 1e-6);
        ZSS_MixerDone();
    }
}
