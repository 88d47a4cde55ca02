// Small modules and helpers for the tests of the C interface, which see the library only through
// zss/zss.h (the test links the shared library alone).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xmwriter/xm_writer.h"
#include "zss/zss.h"

// Two patterns of eight rows and two channels, panned apart by 8xx, with notes on several rows;
// it ends after 16 rows, when order 0 comes round again.
XmSong ShortSong();
// One note on channel 0, panned hard left by 800.
XmSong HardLeftSong();

std::vector<uint8_t> Image(const XmSong& song);
std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

struct Output {
    unsigned Rate;
    unsigned Channels;
    unsigned Bits;
    unsigned FrameBytes() const { return Channels * Bits / 8; }
};

// Renders in calls of `chunk` frames until `limit` frames or the song's end; fails the test on
// a negative result.
std::string RenderAll(zss_song song, const Output& output, std::size_t chunk, std::size_t limit);

// zssrender's raw output for `arguments` (words before the file name).
std::string ZssrenderRaw(const std::string& module, const std::string& arguments);
std::string ZssrenderArguments(const Output& output);

// Closes the test's song, if still open, whatever the test did.
class LibraryApiTest : public ::testing::Test {
protected:
    zss_song Song = 0;
    std::string Dir;
    void SetUp() override;
    void TearDown() override { zss_close(Song); }
    // Opens `song` written to a file of the test's own; fails the test otherwise.
    void OpenSong(const XmSong& song);
};
