// Every real module played for a long stretch of fast machine time through the no-sound device:
// nothing may crash, and the heap must be the same size after each module as before it.
// Runs only with ZSS_SOAK=1; ZSS_SOAK_MINUTES sets the machine minutes per module (default 30).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "devices/dos/nosound.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "platform/machine/clock.h"
#include "player/player.h"
#include "tests/support/library_test.h"
#include "tests/support/live_heap.h"

namespace fs = std::filesystem;

namespace {

uint64_t SoakMinutes() {
    const char* text = std::getenv("ZSS_SOAK_MINUTES");
    if (text == nullptr || *text == '\0') return 30;
    return std::strtoull(text, nullptr, 10);
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Player ticks run, seen through the player's observer.
uint64_t PlayerTicks = 0;
void CountTick() { ++PlayerTicks; }

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        const char* soak = std::getenv("ZSS_SOAK");
        if (soak == nullptr || std::string(soak) != "1") GTEST_SKIP() << "set ZSS_SOAK=1 to run the soak";
        if (!fs::is_directory(ZSS_XM_FOLDER)) GTEST_SKIP() << "no real modules here";
        // Reserved up front so that its growth does not count against a module.
        Output.reserve(1 << 20);
        ZSS_ConsoleCapture(&Output);
        machine::SelectMode(machine::ClockMode::Stepped);
        ZSS_PlatformStartup();
        ZSS_RegisterLoaders();
        ZSS_RegisterNoSoundDevice();
        ZSS_Devices().List[1] = &ZSS_NoSoundDevice;
        ZSS_Devices().Count = 1;
        ASSERT_TRUE(ZSS_AutoSelectDevice() && ZSS_InitDevice());
        ZSS_Player().TickObserver = CountTick;
        Started = true;
    }
    void TearDown() override {
        if (!Started) return;
        ZSS_Player().TickObserver = nullptr;
        ZSS_DoneDevice();
        ZSS_PlatformShutdown();
        ZSS_ConsoleCapture(nullptr);
    }
    std::string Output;
    bool Started = false;
};

}  // namespace

TEST_F(Soak, EveryRealModulePlaysWithoutGrowingTheHeap) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER))
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const uint64_t stretchNs = SoakMinutes() * 60 * uint64_t{1000000000};
    unsigned played = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        std::vector<uint8_t> image = ReadFile(path);
        const std::size_t before = LiveHeapBytes();
        ZSS_Module* module = nullptr;
        if (!ZSS_LoadModuleFromMemory(image.data(), image.size(), module)) continue;
        ASSERT_TRUE(ZSS_InitModulePlay(module));
        ASSERT_TRUE(ZSS_StartModulePlay());
        const std::size_t playing = LiveHeapBytes();
        PlayerTicks = 0;
        const uint64_t start = machine::TimeNs();
        // In steps, so that the heap is looked at while the song runs, not only at its end.
        for (int step = 1; step <= 4; ++step) {
            machine::WaitUntil(start + stretchNs / 4 * step);
            EXPECT_LE(LiveHeapBytes(), playing + LiveHeapSlack) << "the heap grew while playing, step " << step;
        }
        // At least the slowest tempo's 12.8 ticks a second, so the song really ran the whole stretch.
        EXPECT_GE(PlayerTicks, stretchNs / 1000000000 * 12);
        EndModulePlay(module);
        EXPECT_LE(LiveHeapBytes(), before + LiveHeapSlack) << "the heap grew over the module";
        Output.clear();
        ++played;
    }
    EXPECT_GT(played, 0u);
    RecordProperty("modules", static_cast<int>(played));
}
