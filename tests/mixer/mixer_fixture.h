// A mixer under test: its own voice table, a host output buffer and samples built from points.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/rules.h"
#include "mixer/mix_voice.h"
#include "mixer/mixer.h"

// A sample record over its own bytes; not copyable, since the record points into them.
class TestSample {
public:
    // 8-bit points, or 16-bit points when `wide`; loop values are in bytes as in the record.
    TestSample(const std::vector<int>& points, bool wide, uint8_t flags = 0, uint32_t loopStart = 0,
               uint32_t loopEnd = 0) {
        for (int p : points) {
            bytes_.push_back(static_cast<uint8_t>(p));
            if (wide) bytes_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(p) >> 8));
        }
        record.Length = static_cast<uint32_t>(bytes_.size());
        record.LoopStart = loopStart;
        record.LoopEnd = loopEnd;
        record.Flags = static_cast<uint8_t>(flags | (wide ? ZSS_SMP_16BIT : 0));
        record.Data = bytes_.empty() ? nullptr : bytes_.data();
    }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;
    ~TestSample() { ZSS_MixFreeSample(&record); }

    ZSS_Sample record{};

private:
    std::vector<uint8_t> bytes_;
};

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZSS_Voices().Table = static_cast<ZSS_Voice*>(std::calloc(ZSS_MAX_VOICES, sizeof(ZSS_Voice)));
        ZSS_Voices().Active = ZSS_MAX_VOICES;
    }
    void TearDown() override {
        ZSS_PlayRules().Active = 0;
        ZSS_MixerDone();
        std::free(ZSS_Voices().Table);
        ZSS_Voices().Table = nullptr;
        ZSS_Voices().Active = 0;
    }

    // Sets the mixer up over a host buffer that starts filled with a marker byte.
    void Start(uint32_t rate, uint32_t frames, uint16_t format) {
        output.assign(size_t{frames} * 4 + 16, 0xAA);
        ASSERT_TRUE(ZSS_MixerInit(rate, frames, 0, reinterpret_cast<uintptr_t>(output.data()), format));
    }

    // What the voice layer does for a note start, with every value sent along.
    void Play(uint32_t index, TestSample& sample, uint32_t frequency, uint8_t volume = 64,
              uint8_t panning = 128, uint32_t offset = 0) {
        if (sample.record.DeviceData == 0) {
            ASSERT_TRUE(ZSS_MixLoadSample(&sample.record));
        }
        ZSS_Voice& v = ZSS_Voices().Table[index];
        v.Sample = &sample.record;
        v.StartOffset = offset;
        v.Frequency = frequency;
        v.FinalVolume = volume;
        v.FinalPanning = panning;
        v.Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY |
                  ZSS_VF_PANNING;
    }

    ZSS_Voice& Voice(uint32_t index) { return ZSS_Voices().Table[index]; }
    ZSS_MixVoice& Mix(uint32_t index) { return ZSS_Mixer().State->MixVoices[index]; }
    // The exact sum, as the block's conversion reads it.
    int32_t Buffer(uint32_t index) {
        const ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
        return ZSS_MixBufferValue(state.MixBuffer, index, (state.OutputFormat & ZSS_CAP_STEREO) != 0);
    }

    // The mono buffer of one block, as the points the voice read (volume 64 divides out).
    std::vector<int32_t> MonoBlock() {
        ZSS_MixUpdateVoices();
        std::vector<int32_t> values;
        for (uint32_t f = 0; f < ZSS_Mixer().State->BlockFrames; ++f) values.push_back(Buffer(f));
        return values;
    }

    std::vector<uint8_t> output;
};

constexpr uint16_t kMono16 = ZSS_CAP_16BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED;
constexpr uint16_t kStereo16 = ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED;
