// Shared set-up of the player tests: a test device, a module built by the XM writer, and a
// step routine that runs the periodic routine once and keeps the voices as the tick left them.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/system.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "tests/support/library_test.h"
#include "tests/support/song_cells.h"
#include "tools/xmwriter/xm_writer.h"

// The voices as they stood after the last player tick, before the device cleared their flags.
inline std::array<ZSS_Voice, 32> TickVoices{};
inline uint32_t ObservedTicks = 0;
inline void RecordTickVoices() {
    ++ObservedTicks;
    for (uint32_t i = 0; i < 32; ++i) TickVoices[i] = ZSS_Voices().Table[i];
}

class PlayerTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        Device = &MakeTestDevice(0, "Test device");
        UseTestDrivers({Device});
        ZSS_RegisterDevices();
        ZSS_RegisterLoaders();
        ASSERT_TRUE(ZSS_AutoSelectDevice());
        ASSERT_TRUE(ZSS_InitDevice());
        Output.clear();
        ObservedTicks = 0;
        ZSS_Player().TickObserver = RecordTickVoices;
    }

    void TearDown() override {
        ZSS_Player().TickObserver = nullptr;
        ZSS_StopModulePlay();
        ZSS_DoneModulePlay();
        if (Module != nullptr) {
            Module->UseFlags = 0;
            ZSS_FreeModule(Module);
        }
        ZSS_DoneDevice();
        LibraryTest::TearDown();
    }

    // Stops and frees what Play() started, so that a table of cases can play the next one.
    void EndPlay() { ASSERT_TRUE(EndModulePlay(Module)); }

    bool Load(const XmSong& song) {
        std::vector<uint8_t> image = XmWrite(song);
        return ZSS_LoadModuleFromMemory(image.data(), image.size(), Module);
    }

    // Loads, prepares and starts the song; the next Step() plays row 0.
    void Play(const XmSong& song) {
        ASSERT_TRUE(Load(song));
        ASSERT_TRUE(ZSS_InitModulePlay(Module));
        ASSERT_TRUE(ZSS_StartModulePlay());
        Output.clear();
    }

    // One call of the periodic routine; at 50 calls a second and BPM 125, exactly one tick.
    void Step(int calls = 1) {
        for (int i = 0; i < calls; ++i) Device->Tick();
    }

    // Voice periods of the next `ticks` ticks, one Step() each.
    std::vector<int> RowPeriods(int ticks = 6) {
        std::vector<int> periods;
        for (int i = 0; i < ticks; ++i) {
            Step();
            periods.push_back(static_cast<int>(Voice(0).Period));
        }
        return periods;
    }

    // Which of the next six ticks told voice 0 to start.
    std::vector<int> StartTicks() {
        std::vector<int> ticks;
        for (int i = 0; i < 6; ++i) {
            Step();
            if (Voice(0).Flags & ZSS_VF_START) ticks.push_back(i);
        }
        return ticks;
    }

    ZSS_PlayerState& State() { return *ZSS_Player().State; }
    ZSS_PlayerChannel& Channel(int c) { return ZSS_Player().State->Channels[c]; }
    ZSS_Voice& Voice(int c) { return TickVoices[c]; }

    TestDevice* Device = nullptr;
    ZSS_Module* Module = nullptr;
};
