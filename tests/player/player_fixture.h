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
#include "tools/xmwriter/xm_writer.h"

// The voices as they stood after the last player tick, before the device cleared their flags.
inline std::array<ZSS_Voice, 32> TickVoices{};
inline uint32_t ObservedTicks = 0;
inline void RecordTickVoices() {
    ++ObservedTicks;
    for (uint32_t i = 0; i < 32; ++i) TickVoices[i] = ZSS_Voices().Table[i];
}

// One instrument with one looping sample on every key; C-4 plays at period 4608.
inline XmInstrument PlainInstrument(uint8_t volume = 48, uint8_t panning = 100) {
    XmInstrument instrument;
    instrument.Name = "plain";
    XmSample sample;
    sample.Values.assign(64, 0);
    for (int i = 0; i < 64; ++i) sample.Values[i] = (i & 8) ? 60 : -60;
    sample.Loop = XmLoop::Forward;
    sample.LoopStart = 0;
    sample.LoopLength = 64;
    sample.Volume = volume;
    sample.Panning = panning;
    instrument.Samples = {sample};
    return instrument;
}

// A song of `channels` channels and one pattern of `rows` rows, with the plain instrument.
inline XmSong PlainSong(uint16_t channels = 2, uint16_t rows = 16) {
    XmSong song;
    song.Channels = channels;
    song.Orders = {0};
    song.Patterns = {XmEmptyPattern(rows, channels)};
    song.Instruments = {PlainInstrument()};
    return song;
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

// A cell with only an effect, or only a volume byte.
constexpr XmCell EffectCell(fx::Effect effect, uint8_t parameter) {
    return {note::None, 0, vol::Empty, effect, parameter};
}
constexpr XmCell VolumeCell(uint8_t volume) { return {note::None, 0, volume}; }

// A song of one pattern with the given cells on channel 0 (row, cell) and speed `speed`.
struct RowCell {
    unsigned Row;
    unsigned Channel;
    XmCell Cell;
};
inline XmSong SongWith(std::vector<RowCell> cells, uint16_t speed = 6, uint16_t channels = 2, uint16_t rows = 16) {
    XmSong song = PlainSong(channels, rows);
    song.Tempo = speed;
    for (const RowCell& rc : cells) song.Patterns[0].At(rc.Row, rc.Channel) = rc.Cell;
    return song;
}
