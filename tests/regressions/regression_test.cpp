// Every input kept in inputs/ once broke something; each must now load or be refused cleanly,
// play through and leave nothing behind, in every output format and under both rules. Each run
// is the player fuzz target's own (FuzzPlay, every check of the target), in a child process of
// its own, so that a check that fails names its input and the others still run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/player_run.h"

namespace fs = std::filesystem;

namespace {
[[noreturn]] void ReplayAndExit(const std::vector<uint8_t>& image, uint8_t format, ZSS_Rules rules) {
    FuzzSetUp();
    FuzzBeginRun();
    FuzzPlay(image.data(), image.size(), format, rules, 8 * FUZZ_CALLS_PER_SECOND);
    std::exit(0);
}
}  // namespace

TEST(Regressions, EveryKeptInputRunsCleanly) {
    unsigned count = 0;
    for (const auto& entry : fs::directory_iterator(ZSS_REGRESSION_INPUTS)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (uint8_t format = 0; format < 4; ++format) {
            for (ZSS_Rules rules : {ZSS_Rules::System, ZSS_Rules::Ft2}) {
                SCOPED_TRACE(testing::Message() << entry.path().filename().string() << ", format " << int(format)
                                                << (rules == ZSS_Rules::Ft2 ? ", FT2's rules" : ""));
                EXPECT_EXIT(ReplayAndExit(image, format, rules), testing::ExitedWithCode(0), "");
            }
        }
        ++count;
    }
    RecordProperty("inputs", static_cast<int>(count));
}
