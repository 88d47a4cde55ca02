// Plays every real module in the shared folder for five minutes of clock time through the test
// device. With ZSS_PRINT_ORDERS=1 each module's order walk (order, pattern, row at every row time)
// goes to a file in the test's temporary directory, for comparison by hand with another player.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/engine.h"
#include "player_fixture.h"

namespace fs = std::filesystem;

using RealModules = PlayerTest;

static std::FILE* OrderLog = nullptr;
static uint32_t RowTimes = 0;

// The observer runs at every player tick, and tick 0 marks a new row. Row has already moved on by
// then, so the row being played is one less.
static void LogRowTime() {
    ZSS_PlayerState* s = ZSS_Player().State;
    if (s->Tick != 0) return;
    ++RowTimes;
    if (OrderLog != nullptr)
        std::fprintf(OrderLog, "%u %u %u\n", unsigned(s->Order), unsigned(s->Pattern), unsigned(s->Row - 1));
}

TEST_F(RealModules, EveryModulePlaysFiveMinutes) {
    std::vector<fs::path> files;
    std::error_code ignored;
    // With an error code the iterator does not throw; a missing folder gives an empty list, and
    // the test is skipped.
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    if (files.empty()) GTEST_SKIP() << "no real modules here";
    // The order of directory entries is unspecified, so sorting keeps runs comparable.
    std::sort(files.begin(), files.end());
    const char* print = std::getenv("ZSS_PRINT_ORDERS");
    const bool printing = print != nullptr && std::string(print) == "1";
    // At 50 calls a second this is 300 * 50 = 15000 calls.
    const uint32_t calls = 5 * 60 * Device->CallsPerSecond;

    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        ZSS_Text name;
        name.Assign(path.string());
        ASSERT_TRUE(ZSS_LoadModule(name, Module));
        if (Module->ChannelCount > 32) {
            EXPECT_FALSE(ZSS_InitModulePlay(Module));
        } else {
            ASSERT_TRUE(ZSS_InitModulePlay(Module));
            ASSERT_TRUE(ZSS_StartModulePlay());
            std::string logName = testing::TempDir() + path.stem().string() + ".orders.txt";
            if (printing) OrderLog = std::fopen(logName.c_str(), "w");
            RowTimes = 0;
            // This takes the place of the fixture's observer, so Voice() is not brought up to date
            // during the loop.
            ZSS_Player().TickObserver = LogRowTime;
            for (uint32_t i = 0; i < calls; ++i) {
                Device->Tick();
                // Row may equal PatternRows, because it is one past the row being played while the
                // last row sounds.
                ASSERT_LE(State().Row, State().PatternRows);
                // A song of length 0 still plays order 0, so the bound is at least 1.
                ASSERT_LT(State().Order, std::max<uint16_t>(Module->SongLength, 1));
            }
            // The observer goes before the file is closed, as it writes to that file.
            ZSS_Player().TickObserver = nullptr;
            EXPECT_GT(RowTimes, 0u);
            if (OrderLog != nullptr) {
                std::fclose(OrderLog);
                OrderLog = nullptr;
                std::printf("order walk of %s: %s\n", path.filename().c_str(), logName.c_str());
            }
            ASSERT_TRUE(ZSS_StopModulePlay());
        }
        // The result is not checked, because a module refused for its channel count has nothing to
        // release.
        ZSS_DoneModulePlay();
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}
