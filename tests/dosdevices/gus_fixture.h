// The DOS platform in stepped fast time with a GF1 card at 0x240 whose sound the test keeps.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/device.h"
#include "core/platform.h"
#include "devices/dos/gus.h"
#include "devices/dos/timer.h"
#include "platform/console/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/gf1.h"
#include "tests/support/card_sample.h"

struct GusCapture {
    static inline std::vector<int16_t> Frames;  // interleaved stereo
    static inline uint32_t Rate = 0;
    static ZSS_AudioSink* Open(const ZSS_AudioFormat& format) {
        Rate = format.Rate;
        Frames.clear();
        return reinterpret_cast<ZSS_AudioSink*>(&Frames);
    }
    static bool Write(ZSS_AudioSink*, const void* frames, uint32_t count) {
        const int16_t* p = static_cast<const int16_t*>(frames);
        Frames.insert(Frames.end(), p, p + 2 * size_t{count});
        return true;
    }
    static void Close(ZSS_AudioSink*) {}
};
inline const ZSS_CardAudioOps GusCaptureOps = {GusCapture::Open, GusCapture::Write, GusCapture::Close};

class GusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("ULTRASND");
        ZSS_MachineSelectMode(ZSS_ClockMode::Stepped);
        ZSS_PlatformStartup();
        for (ZSS_TimerSlot& s : ZSS_TimerSlots) s = ZSS_TimerSlot{};
        ZSS_TimerDivisor = 0;
        ZSS_TimerHooked = false;
        ZSS_ConsoleCapture(&Output);
    }
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        ZSS_VoiceTable = nullptr;
        ZSS_PlatformShutdown();
        ::unsetenv("ULTRASND");
    }

    // A card of `kb` at 0x240, registered and initialised as the library would.
    void PlugAndInit(uint32_t kb = 1024, uint8_t revision = 255) {
        ASSERT_TRUE(ZSS_Gf1PlugIn(0x240, kb, revision, &GusCaptureOps));
        ::setenv("ULTRASND", "240,1,1,5,5", 1);
        ZSS_RegisterGusDevice();
        ASSERT_TRUE(ZSS_GusDevice.Available);
        ASSERT_TRUE(ZSS_GusInit());
        for (ZSS_Voice& v : Voices) v = ZSS_Voice{};
        ZSS_VoiceTable = Voices;
        Output.clear();
    }

    static void RunFor(uint64_t ns) { ZSS_MachineWaitUntil(ZSS_MachineTimeNs() + ns); }
    static ZSS_Gf1Voice CardVoice(uint32_t i) { return ZSS_Gf1Snapshot().Synth.Voices[i]; }

    std::string Output;
    ZSS_Voice Voices[ZSS_MAX_VOICES];
};

