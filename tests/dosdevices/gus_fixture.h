// The DOS platform in stepped fast time with a GF1 card at 0x240 whose sound the test keeps.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "devices/dos/gus.h"
#include "devices/dos/timer.h"
#include "platform/console/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/gf1.h"
#include "tests/support/card_sample.h"
#include "tests/support/card_sound.h"
#include "tests/support/dos_fixture.h"

// The card's sound: interleaved 16-bit stereo.
inline CardSound GusSound;
inline const ZSS_CardAudioOps* const GusSoundOps = &CardSoundOps<GusSound>;

class GusTest : public DosTest {
protected:
    void SetUp() override {
        ::unsetenv("ULTRASND");
        DosTest::SetUp();
        ZSS_ConsoleCapture(&Output);
    }
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        ZSS_Voices().Table = nullptr;
        DosTest::TearDown();
        ::unsetenv("ULTRASND");
    }

    // A card of `kb` at 0x240, registered and initialised as the library would.
    void PlugAndInit(uint32_t kb = 1024, uint8_t revision = 255) {
        ASSERT_TRUE(machine::Gf1PlugIn(0x240, kb, revision, GusSoundOps));
        ::setenv("ULTRASND", "240,1,1,5,5", 1);
        ZSS_RegisterGusDevice();
        ASSERT_TRUE(ZSS_GusDevice.Available);
        ASSERT_TRUE(ZSS_GusInit());
        for (ZSS_Voice& v : Voices) v = ZSS_Voice{};
        ZSS_Voices().Table = Voices;
        Output.clear();
    }

    static void RunFor(uint64_t ns) { machine::WaitUntil(machine::TimeNs() + ns); }
    static machine::Gf1Voice CardVoice(uint32_t i) { return machine::Gf1Snapshot().Synth.Voices[i]; }

    std::string Output;
    ZSS_Voice Voices[ZSS_MAX_VOICES];
};

