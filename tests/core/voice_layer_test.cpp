// The voice operations the player calls: note start and its refusals, release, volume, panning,
// period and sample offset, and what happens without a voice table.
#include <gtest/gtest.h>

#include <functional>

#include "core/engine.h"
#include "core/voice.h"
#include "tests/core/voice_fixture.h"

namespace {

// The bits a successful start leaves, compared for equality, so a missing bit and an additional
// one both fail.
constexpr uint32_t NoteFlags =
    ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME | ZSS_VF_FREQUENCY | ZSS_VF_PANNING;

// Instrument numbers count from 1, so 1 means Instruments[0], whose key map sends note 61 to
// Samples[1]. Periods on that sample drop by 64 a semitone: note 61 gives 3840, note 95 gives
// 1664.
TEST_F(VoiceTest, NoteStartFillsTheVoiceAndRaisesEveryChange) {
    ZSS_Voice& v = Voice(2);
    // Leftovers of an earlier note. The start must clear the offset, or the new note would begin
    // partway into its sample.
    v.StartOffset = 99;
    v.Volume = 17;
    v.Panning = 201;
    ASSERT_TRUE(ZSS_StartVoiceNote(2, 1, 61));
    EXPECT_EQ(v.Sample, &Samples[1]);
    EXPECT_EQ(v.Instrument, &Instruments[0]);
    EXPECT_EQ(v.StartOffset, 0u);
    EXPECT_EQ(v.Period, 3840u);
    EXPECT_EQ(v.Flags, NoteFlags);
    // Volume and panning are the player's to set.
    EXPECT_EQ(v.Volume, 17);
    EXPECT_EQ(v.Panning, 201);
}

// A refusal over the note, the instrument number, the module or the output leaves the sounding
// note untouched. Once a valid instrument is found but yields nothing playable, the old note gets
// a stop request. Either way the voice keeps its old sample and period.
TEST_F(VoiceTest, NoteStartRefusals) {
    struct Case {
        const char* Title;
        uint16_t Instrument;
        uint16_t Note;
        std::function<void(VoiceTest&)> Prepare;
        bool Cut;  // the sounding note gets a stop request anyway
    };
    // The last row reaches period 0 by arithmetic: As7 is note 95 with period 1664, and a relative
    // note of 26 takes off 26 x 64 = 1664.
    const Case cases[] = {
        {"note 96 has no period", 1, note::B7, nullptr, false},
        {"note 0 is no note", 1, note::None, nullptr, false},
        {"instrument 0", 0, note::C4, nullptr, false},
        {"instrument past the count", 3, note::C4, nullptr, false},
        {"no module", 1, note::C4, [](VoiceTest&) { ZSS_Player().Module = nullptr; }, false},
        {"module without its mark", 1, note::C4, [](VoiceTest& t) { t.Module->Mark[0] = 'X'; }, false},
        {"output stopped", 1, note::C4, [](VoiceTest&) { ZSS_StopOutput(); }, false},
        {"instrument without samples", 2, note::C4, nullptr, true},
        {"key mapped past the samples", 1, note::C4, [](VoiceTest& t) { t.Instruments[0].KeyMap[48] = 2; }, true},
        {"empty sample", 1, note::C4, [](VoiceTest& t) { t.Samples[0].Length = 0; }, true},
        {"period 0", 1, note::As7, [](VoiceTest& t) { t.Samples[1].RelativeNote = 26; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Prepare may change the module or stop the output, so each row gets a fresh fixture.
        // gtest has already run one SetUp before the test body, hence TearDown first.
        TearDown();
        SetUp();
        // A note already sounding on another sample, as the device leaves it after its start.
        ZSS_Voice& v = Voice(0);
        ASSERT_TRUE(ZSS_StartVoiceNote(0, 1, 61));
        v.Flags = ZSS_VF_ACTIVE;
        // Runs after the first start, which a stopped output or a missing module would refuse as
        // well.
        if (c.Prepare) c.Prepare(*this);
        EXPECT_FALSE(ZSS_StartVoiceNote(0, c.Instrument, c.Note));
        EXPECT_EQ(v.Flags, c.Cut ? ZSS_VF_ACTIVE | ZSS_VF_STOP : ZSS_VF_ACTIVE);
        EXPECT_EQ(v.Sample, &Samples[1]);
        EXPECT_EQ(v.Period, 3840u);
    }
    // Voice numbers end at 31. The last row changed only Samples[1], while C4 plays Samples[0], so
    // the voice number alone causes this refusal.
    EXPECT_FALSE(ZSS_StartVoiceNote(32, 1, note::C4));
}

TEST_F(VoiceTest, HighestNotesAndSampleCountBeyondTheTable) {
    EXPECT_TRUE(ZSS_StartVoiceNote(0, 1, note::As7));
    EXPECT_EQ(Voice(0).Period, 1664u);
    // A count past the 16 sample slots without the samples beyond them: an entry of 16 is refused.
    Instruments[0].SampleCount = 40;
    // KeyMap is indexed by note minus one, so entry 0 serves note 1. The value 16 is below the
    // count of 40 and would pass a check against the count alone.
    Instruments[0].KeyMap[0] = 16;
    EXPECT_FALSE(ZSS_StartVoiceNote(1, 1, 1));
}

TEST_F(VoiceTest, PeriodNeedsOutputAndASample) {
    ZSS_SetVoicePeriod(0, 5000);
    EXPECT_EQ(Voice(0).Period, 0u);
    EXPECT_EQ(Voice(0).Flags, 0u);

    Sounding(0);
    Voice(0).Flags = 0;
    ZSS_SetVoicePeriod(0, 5000);
    EXPECT_EQ(Voice(0).Flags, ZSS_VF_FREQUENCY);
    EXPECT_EQ(ZSS_GetVoicePeriod(0), 5000u);
    EXPECT_EQ(ZSS_GetVoicePeriod(32), 0u);
    // Converts with the voice's own sample and stores nothing: the period is still 5000 at the end
    // of the test.
    EXPECT_EQ(ZSS_VoiceNoteToPeriod(0, 61), 3840u);
    EXPECT_EQ(ZSS_VoiceNoteToPeriod(1, 61), 0u);  // no sample on voice 1

    ASSERT_TRUE(ZSS_StopOutput());
    EXPECT_EQ(ZSS_GetVoicePeriod(0), 0u);
    ZSS_SetVoicePeriod(0, 6000);
    // Read from the table directly, since the getter answers 0 while output is stopped.
    EXPECT_EQ(Voice(0).Period, 5000u);
}

TEST_F(VoiceTest, VolumesAreClampedNotRefused) {
    EXPECT_TRUE(ZSS_SetVoiceVolume(1, 100));
    EXPECT_EQ(ZSS_GetVoiceVolume(1), 64u);
    EXPECT_EQ(Voice(1).Flags, ZSS_VF_VOLUME);
    EXPECT_TRUE(ZSS_SetVoiceVolume(1, 40));
    EXPECT_EQ(ZSS_GetVoiceVolume(1), 40u);
    EXPECT_FALSE(ZSS_SetVoiceVolume(32, 10));
    EXPECT_EQ(ZSS_GetVoiceVolume(32), 0u);

    EXPECT_TRUE(ZSS_SetGlobalVolume(200));
    EXPECT_EQ(ZSS_GetGlobalVolume(), 128u);
    EXPECT_TRUE(ZSS_SetGlobalVolume(77));
    EXPECT_EQ(ZSS_GetGlobalVolume(), 77u);
    // Only the voices in use are told.
    for (uint32_t i = 0; i < Voices; ++i) EXPECT_TRUE(Voice(i).Flags & ZSS_VF_VOLUME) << "voice " << i;
    EXPECT_EQ(Voice(Voices).Flags, 0u);
}

TEST_F(VoiceTest, PanningIsStoredUnchanged) {
    for (uint8_t pan : {uint8_t{0}, uint8_t{128}, uint8_t{255}}) {
        ZSS_SetVoicePanning(3, pan);
        EXPECT_EQ(ZSS_GetVoicePanning(3), pan);
    }
    EXPECT_EQ(Voice(3).Flags, ZSS_VF_PANNING);
    ZSS_SetVoicePanning(32, 10);
    EXPECT_EQ(ZSS_GetVoicePanning(32), 0u);
}

TEST_F(VoiceTest, ResetPreparesANewNote) {
    ZSS_Voice& v = Voice(0);
    v = ZSS_Voice{};
    // RELEASED has to go, or the new note would begin as already let go. ACTIVE must survive the
    // reset.
    v.Flags = ZSS_VF_RELEASED | ZSS_VF_ACTIVE;
    v.FadeoutVolume = 5;
    v.EnvelopeVolume = 3;
    v.VolumeEnvelopePoint = 4;
    v.VolumeEnvelopeTick = 9;
    v.EnvelopePanning = 60;
    v.PanningEnvelopePoint = 2;
    v.PanningEnvelopeTick = 7;
    v.AutoVibratoOffset = -20;
    v.AutoVibratoPosition = 100;
    v.AutoVibratoSweepCount = 3;
    ZSS_ResetVoiceEnvelopes(0);
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_VOLUME);
    // The neutral values: with fadeout 32768 and envelope volume 64 the update takes nothing off
    // the volume, and envelope panning 32 leaves the panning where it is.
    EXPECT_EQ(v.FadeoutVolume, 32768);
    EXPECT_EQ(v.EnvelopeVolume, 64);
    EXPECT_EQ(v.VolumeEnvelopePoint, 0);
    EXPECT_EQ(v.VolumeEnvelopeTick, 0);
    EXPECT_EQ(v.EnvelopePanning, 32);
    EXPECT_EQ(v.PanningEnvelopePoint, 0);
    EXPECT_EQ(v.PanningEnvelopeTick, 0);
    EXPECT_EQ(v.AutoVibratoOffset, 0);
    EXPECT_EQ(v.AutoVibratoPosition, 0);
    EXPECT_EQ(v.AutoVibratoSweepCount, 0);
}

TEST_F(VoiceTest, KeyOffReleasesWithAVolumeEnvelopeAndStopsWithout) {
    ZSS_Voice& v = Sounding(0);
    v.Flags = ZSS_VF_ACTIVE;
    ZSS_KeyOffVoice(0);
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_STOP);

    // Switched on after the note began: key-off looks at the instrument's envelope at the time of
    // the call.
    Instruments[0].VolumeEnvelope.Flags = ZSS_ENV_ON;
    v.Flags = ZSS_VF_ACTIVE;
    ZSS_KeyOffVoice(0);
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_RELEASED);

    // A finished note keeps its instrument, so a late key-off still finds it.
    v.Flags = 0;
    ZSS_KeyOffVoice(0);
    EXPECT_EQ(v.Flags, ZSS_VF_RELEASED);

    ZSS_KeyOffVoice(1);  // never played: no instrument
    EXPECT_EQ(Voice(1).Flags, 0u);
}

TEST_F(VoiceTest, SampleOffsetRestartsTheSample) {
    ZSS_Voice& v = Sounding(0);
    v.Flags = ZSS_VF_ACTIVE;
    // Has to follow the note start, which sets the offset back to 0. The stop and start bits
    // together replay the sample from the new place, and the period and panning bits stay down.
    ZSS_SetVoiceSampleOffset(0, 768);
    EXPECT_EQ(v.StartOffset, 768u);
    EXPECT_EQ(v.Flags, ZSS_VF_ACTIVE | ZSS_VF_STOP | ZSS_VF_START | ZSS_VF_VOLUME);
}

TEST_F(VoiceTest, WithoutAVoiceTableEveryCallIsRefused) {
    ASSERT_TRUE(ZSS_StopOutput());
    ASSERT_TRUE(ZSS_DoneDevice());
    ASSERT_EQ(ZSS_Voices().Table, nullptr);
    // A device whose output runs without a table (only a broken caller can get here).
    ZSS_Devices().OutputRunning = true;
    uint32_t updates = Device->UpdateCount;

    EXPECT_FALSE(ZSS_StartVoiceNote(0, 1, note::C4));
    EXPECT_FALSE(ZSS_SetVoiceVolume(0, 10));
    EXPECT_EQ(ZSS_GetVoiceVolume(0), 0u);
    EXPECT_EQ(ZSS_GetVoicePanning(0), 0u);
    EXPECT_EQ(ZSS_GetVoicePeriod(0), 0u);
    EXPECT_EQ(ZSS_VoiceNoteToPeriod(0, note::C4), 0u);
    EXPECT_EQ(ZSS_PeriodToFrequency(0, 4608), 0u);
    // Global volume is kept outside the voice table, so it is still accepted.
    EXPECT_TRUE(ZSS_SetGlobalVolume(50));
    EXPECT_EQ(ZSS_GetGlobalVolume(), 50u);
    ZSS_SetVoicePeriod(0, 4608);
    ZSS_SetVoicePanning(0, 10);
    ZSS_ResetVoiceEnvelopes(0);
    ZSS_KeyOffVoice(0);
    ZSS_SetVoiceSampleOffset(0, 5);
    ZSS_UpdateEnvelopes();
    ZSS_UpdateVoices();
    // The device would read the missing table, so it is not called.
    EXPECT_EQ(Device->UpdateCount, updates);
    ZSS_Devices().OutputRunning = false;
}

}  // namespace
