// zssrender's output for fixed settings is pinned by hashes taken before its output path was made
// fast: longer blocks, buffered writes and the channel order turned in place must not change a byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"

// 64-bit FNV-1a: enough to tell one render from another, and needs no library.
static uint64_t Fnv1a(const std::string& bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

// Four channels that use what the block boundaries could disturb: tempo changes from 32 to 255
// BPM (ticks of 1 to 78 ms), a sample without a loop that runs out inside a block, a 16-bit
// ping-pong loop, volume slides and panning on every tick, and full-scale voices that clip.
static XmSong IdentitySong() {
    XmSong song;
    song.Name = "identity";
    song.Channels = 4;
    song.Tempo = 3;
    song.Bpm = 125;
    XmInstrument square;
    XmSample s;
    for (int i = 0; i < 50; ++i) s.Values.push_back(i < 25 ? 127 : -128);
    s.Loop = XmLoop::Forward;
    s.LoopLength = 50;
    square.Samples.push_back(s);
    XmInstrument saw;
    XmSample w;
    w.Sixteen = true;
    for (int i = 0; i < 300; ++i) w.Values.push_back(-32768 + i * 218);
    w.Loop = XmLoop::PingPong;
    w.LoopStart = 200;  // bytes
    w.LoopLength = 400;
    saw.Samples.push_back(w);
    XmInstrument burst;
    XmSample b;
    uint32_t noise = 12345;
    for (int i = 0; i < 700; ++i) {
        noise = noise * 1664525u + 1013904223u;
        b.Values.push_back(static_cast<int8_t>(noise >> 24));
    }
    burst.Samples.push_back(b);
    song.Instruments = {square, saw, burst};

    XmPattern a = XmEmptyPattern(16, 4);
    XmPattern c = XmEmptyPattern(12, 4);
    for (unsigned row = 0; row < 16; row += 2) {
        a.At(row, 0) = {static_cast<uint8_t>(37 + row), 1, 0, 0x08, static_cast<uint8_t>(row * 16)};
        a.At(row + 1, 2) = {static_cast<uint8_t>(60 - row), 3, 0x50, 0, 0};
    }
    a.At(0, 1) = {49, 2, 0, 0x0A, 0x0F};  // slides down from full volume
    a.At(4, 3) = {25, 2, 0x40, 0x0F, 0x20};  // 32 BPM
    a.At(8, 3) = {73, 1, 0, 0x0F, 0xFF};  // 255 BPM
    a.At(12, 3) = {61, 2, 0xC8, 0x0F, 0x4B};  // 75 BPM, panned
    a.At(14, 1) = {note::KeyOff, 0, 0, 0, 0};
    for (unsigned row = 0; row < 12; ++row) {
        c.At(row, row % 4) = {static_cast<uint8_t>(30 + 5 * row), static_cast<uint8_t>(1 + row % 3), 0, 0, 0};
        c.At(row, (row + 1) % 4).Effect = 0x0A;
        c.At(row, (row + 1) % 4).Parameter = 0x20;
    }
    c.At(3, 2).Effect = 0x0F;
    c.At(3, 2).Parameter = 0x05;  // speed 5
    c.At(6, 1).Effect = 0x0F;
    c.At(6, 1).Parameter = 0xA0;  // 160 BPM
    song.Patterns = {a, c};
    song.Orders = {0, 1, 0};
    return song;
}

struct IdentityCase {
    const char* Name;
    const char* Options;
    uint64_t Frames;
    uint64_t Hash;  // of the raw stream
};

class RenderIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(RenderIdentity, RawStreamKeepsItsHash) {
    const IdentityCase& c = GetParam();
    std::string dir = RenderTestDirectory();
    WriteSong(IdentitySong(), dir + "/song.xm");
    RenderRun run = RunZssrender(std::string(c.Options) + " -o - song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find("RND_DONE: " + std::to_string(c.Frames) + " frames"), std::string::npos) << run.Err;
    EXPECT_EQ(Fnv1a(run.Out), c.Hash) << std::hex << "0x" << Fnv1a(run.Out) << " over " << std::dec
                                      << run.Out.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RenderIdentity,
    testing::Values(IdentityCase{"UntilRepeat", "", 251460, 0x08a421f445e5653cull},
                    IdentityCase{"Mono8bit22050", "--mono --8bit --rate 22050", 125730, 0x9f8b7a19c854a485ull},
                    IdentityCase{"Stereo8bit", "--8bit", 251460, 0xe9b3414759b10c3dull},
                    IdentityCase{"Seconds48000", "--seconds 9.7 --rate 48000", 465600, 0x2ba468e9eb05f165ull},
                    IdentityCase{"Mono8000", "--mono --rate 8000 --seconds 4", 32000, 0x0a70175cbd30cbc2ull},
                    IdentityCase{"Rate65535", "--rate 65535", 373685, 0xaf0b24fa2fe17c5cull},
                    IdentityCase{"Rate1000", "--rate 1000 --seconds 30", 30000, 0x26d68d6e783b2b79ull}),
    [](const testing::TestParamInfo<IdentityCase>& test) { return test.param.Name; });

// The trace shows each tick's voices as they stand after the tick's block: the same lines too.
TEST(RenderIdentityTrace, TraceKeepsItsHash) {
    std::string dir = RenderTestDirectory();
    WriteSong(IdentitySong(), dir + "/song.xm");
    RenderRun run = RunZssrender("--trace -o - song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string trace;
    for (const std::string& line : SplitLines(run.Err))
        if (line.rfind("tick=", 0) == 0) trace += line + "\n";
    EXPECT_EQ(Fnv1a(trace), 0x1ab311d95d321632ull) << std::hex << "0x" << Fnv1a(trace);
    EXPECT_EQ(Fnv1a(run.Out), 0x08a421f445e5653cull) << std::hex << "0x" << Fnv1a(run.Out);
}
