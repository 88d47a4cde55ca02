// The per-call update: rates with the auto-vibrato offset, final volume and final panning, and the
// hand-over to the device.
#include <gtest/gtest.h>

#include <vector>

#include "core/engine.h"
#include "core/voice.h"
#include "tests/core/voice_fixture.h"

namespace {

// What the device saw when the voice layer handed the table over.
std::vector<ZSS_Voice> Seen;
void RecordVoices() {
    Seen.assign(ZSS_Voices().Table, ZSS_Voices().Table + ZSS_MAX_VOICES);
}

class VoiceUpdateTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        Seen.clear();
        TestUpdate = Device->Ops.UpdateVoices;
        Device->Ops.UpdateVoices = RecordVoices;
    }
    void (*TestUpdate)() = nullptr;
};

TEST_F(VoiceUpdateTest, FinalVolumeTruncatesAtEveryStep) {
    struct Case {
        uint8_t Volume, Global;
        uint16_t Fadeout;
        uint8_t Envelope, Player, Mute;
        uint8_t Final;
    };
    const Case cases[] = {
        {64, 128, 32768, 64, 64, 0, 64}, {64, 64, 32768, 64, 64, 0, 32}, {64, 128, 16384, 64, 64, 0, 32},
        {64, 128, 32768, 32, 64, 0, 32}, {64, 128, 32768, 64, 16, 0, 16}, {64, 128, 32768, 64, 64, 1, 0},
        // 63 x 127 / 128 = 62.5 -> 62; x 32767 / 32768 = 61.99 -> 61; x 63 / 64 = 60.04 -> 60;
        // x 63 / 64 = 59.06 -> 59. One rounding at the end would give 60.
        {63, 127, 32767, 63, 63, 0, 59},
        {0, 128, 32768, 64, 64, 0, 0},   {64, 128, 0, 64, 64, 0, 0},
    };
    for (const Case& c : cases) {
        ZSS_Voice& v = Voice(1);
        v.Volume = c.Volume;
        ZSS_Voices().GlobalVolume = c.Global;
        v.FadeoutVolume = c.Fadeout;
        v.EnvelopeVolume = c.Envelope;
        ZSS_Player().SongVolume = c.Player;
        v.Mute = c.Mute;
        v.Flags = ZSS_VF_VOLUME;  // not active: the update computes it all the same
        ZSS_UpdateVoices();
        EXPECT_EQ(v.FinalVolume, c.Final) << "volume " << int(c.Volume) << " global " << int(c.Global) << " fade "
                                          << c.Fadeout << " envelope " << int(c.Envelope) << " player "
                                          << int(c.Player) << " mute " << int(c.Mute);
    }
}

TEST_F(VoiceUpdateTest, FinalPanningFollowsTheEnvelopeTowardsTheNearerEdge) {
    struct Case {
        uint8_t Panning, Envelope, Final;
    };
    const Case cases[] = {
        {128, 32, 128}, {64, 0, 0},   {64, 48, 96},  {200, 64, 255}, {200, 0, 144}, {128, 64, 255},
        {128, 0, 0},    {255, 0, 254}, {255, 64, 255}, {0, 64, 0},    {0, 0, 0},     {64, 31, 62},
        {10, 31, 10},  // -10/32 truncates toward zero, not down to -1
        {250, 33, 250}, {127, 64, 254},
        // Envelope values past 64 only come from damaged files; the result stays a byte.
        {128, 255, 255}, {100, 200, 255},
    };
    for (const Case& c : cases) {
        ZSS_Voice& v = Voice(2);
        v.Panning = c.Panning;
        v.EnvelopePanning = c.Envelope;
        v.Flags = ZSS_VF_PANNING;
        ZSS_UpdateVoices();
        EXPECT_EQ(v.FinalPanning, c.Final) << "panning " << int(c.Panning) << " envelope " << int(c.Envelope);
    }
}

TEST_F(VoiceUpdateTest, RateTakesThePeriodPlusTheVibratoOffset) {
    struct Case {
        uint32_t Period;
        int16_t Offset;
        uint32_t Rate;
    };
    // Period 0 dipping to -5 wraps to a huge period: rate 0.
    const Case cases[] = {{4608, 0, 8363}, {4608, -768, 16726}, {3840, 768, 8363}, {0, -5, 0}, {5, -5, 535232}};
    for (const Case& c : cases) {
        ZSS_Voice& v = Voice(0);
        v.Period = c.Period;
        v.AutoVibratoOffset = c.Offset;
        v.Flags = ZSS_VF_FREQUENCY;
        ZSS_UpdateVoices();
        EXPECT_EQ(v.Frequency, c.Rate) << "period " << c.Period << " offset " << c.Offset;
    }
}

TEST_F(VoiceUpdateTest, OnlyFlaggedValuesAreRecomputedAndFlagsStay) {
    ZSS_Voice& v = Voice(3);
    v.Volume = 64;
    v.FadeoutVolume = 32768;
    v.EnvelopeVolume = 64;
    v.Panning = 50;
    v.EnvelopePanning = 32;
    v.Period = 4608;
    v.FinalVolume = 7;
    v.FinalPanning = 9;
    v.Frequency = 11;
    v.Flags = ZSS_VF_ACTIVE;
    ZSS_UpdateVoices();
    EXPECT_EQ(v.FinalVolume, 7);
    EXPECT_EQ(v.FinalPanning, 9);
    EXPECT_EQ(v.Frequency, 11u);

    v.Flags = ZSS_VF_ACTIVE | ZSS_VF_VOLUME | ZSS_VF_PANNING | ZSS_VF_FREQUENCY | ZSS_VF_RELEASED;
    ZSS_UpdateVoices();
    ASSERT_EQ(Seen.size(), ZSS_MAX_VOICES);
    EXPECT_EQ(Seen[3].FinalVolume, 64);
    EXPECT_EQ(Seen[3].FinalPanning, 50);
    EXPECT_EQ(Seen[3].Frequency, 8363u);
    // Clearing the change bits is the device's part.
    EXPECT_EQ(Seen[3].Flags, ZSS_VF_ACTIVE | ZSS_VF_VOLUME | ZSS_VF_PANNING | ZSS_VF_FREQUENCY | ZSS_VF_RELEASED);
}

TEST_F(VoiceUpdateTest, OnlyVoicesInUseAreUpdatedAndTheDeviceIsAlwaysCalled) {
    for (uint32_t i = 0; i < ZSS_MAX_VOICES; ++i) {
        Voice(i).Volume = 64;
        Voice(i).FadeoutVolume = 32768;
        Voice(i).EnvelopeVolume = 64;
        Voice(i).Flags = ZSS_VF_VOLUME;
    }
    ZSS_UpdateVoices();
    for (uint32_t i = 0; i < ZSS_MAX_VOICES; ++i) EXPECT_EQ(Voice(i).FinalVolume, i < Voices ? 64 : 0) << "voice " << i;

    ASSERT_TRUE(ZSS_SetActiveVoices(0));
    Seen.clear();
    Voice(0).Volume = 32;
    ZSS_UpdateVoices();
    EXPECT_EQ(Seen.size(), ZSS_MAX_VOICES);
    EXPECT_EQ(Voice(0).FinalVolume, 64);
}

TEST_F(VoiceUpdateTest, TheTestDeviceClearsWhatItHandled) {
    // The full path through the standard test device: the note starts and its bits are taken.
    Device->Ops.UpdateVoices = TestUpdate;
    ZSS_Voice& v = Sounding(0);
    ZSS_SetVoiceVolume(0, 40);
    ZSS_UpdateVoices();
    EXPECT_EQ(Device->UpdateCount, 1u);
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE);
    EXPECT_EQ(v.FinalVolume, 40);
    EXPECT_EQ(v.Frequency, 8363u);
}

}  // namespace
