// Cost of one player tick: 32 channels of a busy pattern with effects on every cell, through a
// device that does nothing, so the player and the voice layer are all that is measured.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/system.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "tools/xmwriter/xm_writer.h"

// Times the player's periodic routine on a generated 32-channel song, with a stub device in place
// of real output. Starting playback hands the routine to the device's Start, which stores it in
// BenchRoutine instead of arming a timer, and the benchmark loop then calls that pointer directly.
// The driver table defined here holds just this device, so automatic selection has nothing else to
// pick.
static ZSS_PeriodicRoutine BenchRoutine = nullptr;
static bool Yes() { return true; }
static bool YesSample(ZSS_Sample*) { return true; }
static bool Start(ZSS_PeriodicRoutine routine) {
    // A fiftieth of a second in clock units, which is the tick length at 125 BPM.
    ZSS_Player().TickStep = ZSS_CLOCK_RATE / 50;
    BenchRoutine = routine;
    return true;
}
static bool Stop(ZSS_PeriodicRoutine) { return true; }
static void Update() {
    // Drops each voice's pending request bits so they don't carry over into the next tick; an
    // active voice stays active because nothing is mixed that could end it.
    for (uint32_t i = 0; i < ZSS_Voices().Active; ++i) ZSS_Voices().Table[i].Flags &= ZSS_VF_ACTIVE;
}

static ZSS_DeviceOps BenchOps{Yes, Yes, Yes, YesSample, YesSample, ZSS_DeviceReserved, Start, Stop, Update};
static ZSS_Device BenchDevice{};
static void Register() {
    BenchDevice.Ops = &BenchOps;
    BenchDevice.Available = true;
    BenchDevice.Name.Assign("bench");
    BenchDevice.MaxVoices = 32;
}
static const ZSS_DriverEntry BenchDrivers[] = {{Register, &BenchDevice}};
const ZSS_DriverEntry* ZSS_CompiledDrivers = BenchDrivers;
uint32_t ZSS_CompiledDriverCount = 1;
const char* ZSS_PlatformName = "BENCH";

static XmSong BusySong() {
    XmSong song;
    song.Channels = 32;
    song.Orders = {0};
    XmPattern p = XmEmptyPattern(64, 32);
    const XmCell cells[] = {
        {49, 1, 0x40, 0x01, 0x02}, {0, 0, 0x65, 0x02, 0x03}, {61, 1, 0, 0x03, 0x08}, {0, 0, 0, 0x04, 0x8F},
        {37, 1, 0xD2, 0x06, 0x01}, {0, 0, 0x75, 0x0A, 0x20}, {52, 1, 0, 0x0E, 0x92}, {0, 0, 0xE3, 0x05, 0x02},
        {44, 1, 0, 0x0E, 0xD2}, {0, 0, 0x30, 0x11, 0x01}, {56, 1, 0xC8, 0x0E, 0xC4}, {0, 0, 0, 0x09, 0x01},
    };
    // The twelve cells shift by one per row: channel 0 gets cell 0 in row 0, cell 1 in row 1 and
    // cell 0 again in row 12. With 32 channels, each row contains all twelve.
    for (unsigned r = 0; r < 64; ++r)
        for (unsigned c = 0; c < 32; ++c) p.At(r, c) = cells[(r + c) % (sizeof cells / sizeof cells[0])];
    song.Patterns = {p};
    XmInstrument instrument;
    XmSample sample;
    sample.Values.assign(256, 0);
    // Sixteen points at -50, then sixteen at 50: eight whole periods in 256 points, so the loop
    // joins evenly.
    for (int i = 0; i < 256; ++i) sample.Values[i] = (i & 16) ? 50 : -50;
    sample.Loop = XmLoop::Forward;
    sample.LoopLength = 256;
    instrument.Samples = {sample};
    instrument.VolumeEnvelope.Points = {{0, 64}, {20, 32}, {40, 48}};
    instrument.VolumeEnvelope.Flags = 1 | 4;
    instrument.VolumeEnvelope.LoopEndPoint = 2;
    song.Instruments = {instrument};
    return song;
}

static void BM_PlayerTick(benchmark::State& state) {
    std::string quiet;
    ZSS_ConsoleCapture(&quiet);
    ZSS_RegisterDevices();
    ZSS_RegisterLoaders();
    ZSS_AutoSelectDevice();
    ZSS_InitDevice();
    std::vector<uint8_t> image = XmWrite(BusySong());
    ZSS_Module* module = nullptr;
    // The checks stop at the first failure; BenchRoutine stays null until playback has started.
    if (!ZSS_LoadModuleFromMemory(image.data(), image.size(), module) || !ZSS_InitModulePlay(module) ||
        !ZSS_StartModulePlay()) {
        state.SkipWithError("the busy song did not start");
        return;
    }
    for (auto _ : state) BenchRoutine();
    // One item is one tick, so the reported rate is ticks per second.
    state.SetItemsProcessed(state.iterations());
    ZSS_StopModulePlay();
    ZSS_DoneModulePlay();
    ZSS_FreeModule(module);
    ZSS_DoneDevice();
    ZSS_ConsoleCapture(nullptr);
}
BENCHMARK(BM_PlayerTick);

BENCHMARK_MAIN();
