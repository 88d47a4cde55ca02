// A test device with output running and a small module of in-memory instruments, so that the voice
// layer finds "device selected and output running" and a PlayerModule to take instruments from.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/engine.h"
#include "core/device.h"
#include "core/pattern_commands.h"
#include "core/system.h"
#include "core/voice.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "tests/support/library_test.h"

class VoiceTest : public LibraryTest {
public:
    static constexpr uint32_t Voices = 4;

    TestDevice* Device = nullptr;
    std::unique_ptr<ZSS_Module> Module = std::make_unique<ZSS_Module>();
    ZSS_Instrument Instruments[2] = {};
    ZSS_Sample Samples[2] = {};
    uint8_t Data[16] = {};

    static void Periodic() {}

    void SetUp() override {
        LibraryTest::SetUp();
        Device = &MakeTestDevice(0, "Voice Test Device");
        UseTestDrivers({Device});
        ASSERT_TRUE(ZSS_RegisterDevices());
        ASSERT_TRUE(ZSS_AutoSelectDevice());
        ASSERT_TRUE(ZSS_InitDevice());
        ASSERT_TRUE(ZSS_SetActiveVoices(Voices));

        for (ZSS_Sample& s : Samples) {
            s.Length = sizeof Data;
            s.Data = Data;
        }
        // Instrument 1 plays sample 0 on every key, sample 1 from C-5 up; instrument 2 has none.
        Instruments[0].SampleCount = 2;
        Instruments[0].Samples[0] = &Samples[0];
        Instruments[0].Samples[1] = &Samples[1];
        std::memset(Instruments[0].KeyMap + 60, 1, 36);
        std::memcpy(Module->Mark, ZSS_MODULE_MARK, 4);
        Module->InstrumentCount = 2;
        Module->Instruments[0] = &Instruments[0];
        Module->Instruments[1] = &Instruments[1];
        ZSS_Player().Module = Module.get();
        ZSS_Player().SongVolume = 64;
        ASSERT_TRUE(ZSS_StartOutput(Periodic));
    }

    void TearDown() override {
        if (ZSS_Devices().OutputRunning) ZSS_StopOutput();
        ZSS_DoneDevice();
        ZSS_Player().Module = nullptr;
        ZSS_Player().SongVolume = 64;
        LibraryTest::TearDown();
    }

    ZSS_Voice& Voice(uint32_t n) { return ZSS_Voices().Table[n]; }

    // A voice sounding instrument 1 from its reset state, as the player leaves it after a note.
    ZSS_Voice& Sounding(uint32_t n, uint16_t note = note::C4) {
        ZSS_ResetVoiceEnvelopes(n);
        EXPECT_TRUE(ZSS_StartVoiceNote(n, 1, note));
        return Voice(n);
    }
};

// Sets an envelope's points from (tick, value) pairs.
inline void SetPoints(ZSS_Envelope& e, std::initializer_list<std::pair<uint16_t, uint16_t>> points) {
    e.PointCount = 0;
    for (auto [tick, value] : points) e.Points[e.PointCount++] = {tick, value};
}
