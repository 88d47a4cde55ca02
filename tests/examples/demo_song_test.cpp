// The committed demo song must be what the composer writes today.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/composer/demo_song.h"

TEST(DemoSong, CommittedFileIsUpToDate) {
    std::ifstream in(ZSS_SOURCE_DIR "/examples/demo.xm", std::ios::binary);
    ASSERT_TRUE(in) << "examples/demo.xm is missing";
    std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(committed == DemoSongImage())
        << "examples/demo.xm is stale: run build/zsscompose examples/demo.xm";
}
