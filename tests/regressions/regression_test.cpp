// Every input kept in inputs/ once broke something; each must now load or be refused cleanly,
// play through and leave nothing behind, in every output format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_device.h"
#include "tests/regressions/replay.h"
#include "tests/support/live_heap.h"

namespace fs = std::filesystem;

TEST(Regressions, EveryKeptInputRunsCleanly) {
    unsigned count = 0;
    for (const auto& entry : fs::directory_iterator(ZSS_REGRESSION_INPUTS)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (uint8_t format = 0; format < 4; ++format) {
            ReplayResult r = Replay(image.data(), image.size(), format, 8 * FUZZ_CALLS_PER_SECOND);
            EXPECT_LE(r.HeapLeft, LiveHeapSlack) << "format " << int(format);
        }
        ++count;
    }
    RecordProperty("inputs", static_cast<int>(count));
}
