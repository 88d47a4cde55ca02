/*
 * Checks the life of the mixer state: the first ZSS_MixerInit creates and fills it, a second one
 * is refused and leaves it as it was, and after ZSS_MixerDone updates and conversions do nothing.
 */
#include "core/engine.h"
#include "tests/mixer/mixer_fixture.h"

TEST_F(MixerTest, SetUpOnceUntilReleased) {
    uint8_t block[64];
    ASSERT_TRUE(ZSS_MixerInit(22050, 8, 0, reinterpret_cast<uintptr_t>(block), kStereo16));
    EXPECT_TRUE(ZSS_Mixer().Ready);
    ZSS_MixerStateRecord* first = ZSS_Mixer().State;
    for (const ZSS_MixVoice& m : first->MixVoices) {
        EXPECT_EQ(m.PlaySample, nullptr);
        // The OR is 0 only when all four fields are.
        EXPECT_EQ(m.Position | m.StepWhole | m.StepFraction | m.VolumeFirst, 0u);
    }

    // A second set-up changes nothing, the block size and output included.
    EXPECT_FALSE(ZSS_MixerInit(44100, 100, 0x38, 0x1234, ZSS_CAP_8BIT));
    EXPECT_EQ(ZSS_Mixer().State, first);
    EXPECT_EQ(first->MixRate, 22050u);
    EXPECT_EQ(first->BlockFrames, 8u);
    EXPECT_EQ(first->OutputSelector, 0u);
    EXPECT_EQ(first->OutputAddress, reinterpret_cast<uintptr_t>(block));
    EXPECT_EQ(first->OutputFormat, kStereo16);

    // Release reports whether there was anything to release, so the second call returns false.
    EXPECT_TRUE(ZSS_MixerDone());
    EXPECT_FALSE(ZSS_Mixer().Ready);
    EXPECT_FALSE(ZSS_MixerDone());
    // Not set up: an update touches nothing.
    Voice(0).Flags = ZSS_VF_ACTIVE | ZSS_VF_STOP;
    ZSS_MixUpdateVoices();
    ZSS_MixConvert();
    EXPECT_EQ(Voice(0).Flags, ZSS_VF_ACTIVE | ZSS_VF_STOP);
}
