// The C interface's stream: the bytes zssrender writes for the same settings, whatever the size
// of the calls; the song's end, looping, jumps, the position, the volume and the channel order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/library/library_fixture.h"

namespace {
struct StreamCase {
    const char* Name;
    Output Format;
    unsigned Seconds;  // 0: until the song ends, not looping
};

const StreamCase StreamCases[] = {
    {"UntilTheEnd", {44100, 2, 16}, 0},
    {"UntilTheEndMono8Bit", {22050, 1, 8}, 0},
    {"LoopingStereo8Bit", {11025, 2, 8}, 5},
    {"LoopingMono16Bit", {48000, 1, 16}, 3},
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.Name; }

class StreamEqualsZssrender : public LibraryApiTest, public testing::WithParamInterface<StreamCase> {};

std::string ApiStream(const std::string& path, const StreamCase& c, std::size_t chunk) {
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK) << zss_last_error();
    EXPECT_EQ(zss_set_output(song, c.Format.Rate, c.Format.Channels, c.Format.Bits), ZSS_OK);
    EXPECT_EQ(zss_set_loop(song, c.Seconds != 0), ZSS_OK);
    // zssrender's own bound when the song does not end
    std::size_t limit = (c.Seconds != 0 ? c.Seconds : 600) * std::size_t{c.Format.Rate};
    std::string pcm = RenderAll(song, c.Format, chunk, limit);
    EXPECT_EQ(zss_close(song), ZSS_OK);
    return pcm;
}
}  // namespace

TEST_P(StreamEqualsZssrender, OnAFixtureAndOnTheDemo) {
    const StreamCase& c = GetParam();
    std::string arguments = ZssrenderArguments(c.Format);
    if (c.Seconds != 0) arguments += " --seconds " + std::to_string(c.Seconds);
    std::string fixture = WriteFile(Dir + "/short.xm", Image(ShortSong()));
    for (const std::string& module : {fixture, std::string(ZSS_DEMO_XM)}) {
        SCOPED_TRACE(module);
        std::string expected = ZssrenderRaw(module, arguments);
        ASSERT_FALSE(expected.empty());
        std::string pcm = ApiStream(module, c, 4096);
        EXPECT_EQ(pcm.size(), expected.size());
        EXPECT_TRUE(pcm == expected);
    }
    // The calls' size does not show in the stream.
    std::string whole = ApiStream(fixture, c, 1u << 16);
    for (std::size_t chunk : {1u, 7u, 44u, 1000u})
        EXPECT_TRUE(ApiStream(fixture, c, chunk) == whole) << "in calls of " << chunk << " frames";
}

INSTANTIATE_TEST_SUITE_P(Library, StreamEqualsZssrender, testing::ValuesIn(StreamCases),
                         [](const testing::TestParamInfo<StreamCase>& test) { return test.param.Name; });

// Not looping, the song ends with fewer frames, then none; looping from there goes on with the
// very frames a looping song gives.
TEST_F(LibraryApiTest, AnEndedSongGoesOnWhenLooping) {
    const Output output{44100, 2, 16};
    OpenSong(ShortSong());
    ASSERT_EQ(zss_set_loop(Song, 1), ZSS_OK);
    std::string looping = RenderAll(Song, output, 1000, 5 * 44100);
    ASSERT_EQ(zss_close(Song), ZSS_OK);

    OpenSong(ShortSong());
    std::string ended = RenderAll(Song, output, 1000, 5 * 44100);
    ASSERT_LT(ended.size(), looping.size());
    // 16 rows of 6 ticks at 125 BPM: 1.92 s
    EXPECT_NEAR(static_cast<double>(ended.size() / 4) / 44100.0, 1.92, 0.002);
    std::vector<uint8_t> buffer(4000);
    EXPECT_EQ(zss_render(Song, buffer.data(), 1000), 0);
    EXPECT_EQ(zss_render(Song, buffer.data(), 1000), 0);
    ASSERT_EQ(zss_set_loop(Song, 1), ZSS_OK);
    std::string more = RenderAll(Song, output, 1000, looping.size() / 4 - ended.size() / 4);
    EXPECT_TRUE(ended + more == looping);

    // Looping stops: the rows count from the next one on, so the song ends one pass after it,
    // what is left of the row in play (at most one row of 0.12 s) added.
    ASSERT_EQ(zss_set_loop(Song, 0), ZSS_OK);
    std::string last = RenderAll(Song, output, 1000, 5 * 44100);
    EXPECT_GE(static_cast<double>(last.size() / 4) / 44100.0, 1.92);
    EXPECT_LE(static_cast<double>(last.size() / 4) / 44100.0, 2.04);
}

TEST_F(LibraryApiTest, TheSongsFactsAndPosition) {
    XmSong song = ShortSong();
    song.Orders = {1, 0};
    OpenSong(song);
    EXPECT_STREQ(zss_name(Song), "short song");
    EXPECT_EQ(zss_channels(Song), 2);
    EXPECT_EQ(zss_song_length(Song), 2);
    int order = -1, pattern = -1, row = -1;
    ASSERT_EQ(zss_position(Song, &order, &pattern, &row), ZSS_OK);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(pattern, 1);
    EXPECT_EQ(row, 0);

    const Output output{44100, 2, 16};
    // A row lasts 6 ticks of 20 ms: 0.13 s is in the second row.
    RenderAll(Song, output, 1000, 44100 * 13 / 100);
    ASSERT_EQ(zss_position(Song, &order, &pattern, nullptr), ZSS_OK);
    ASSERT_EQ(zss_position(Song, nullptr, nullptr, &row), ZSS_OK);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(pattern, 1);
    EXPECT_EQ(row, 1);

    ASSERT_EQ(zss_jump(Song, 1), ZSS_OK);
    RenderAll(Song, output, 1000, 44100 * 12 / 100);
    ASSERT_EQ(zss_position(Song, &order, &pattern, &row), ZSS_OK);
    EXPECT_EQ(order, 1);
    EXPECT_EQ(pattern, 0);
    EXPECT_EQ(row, 0);
}

// A jump lets an ended song go on; the rows from there count afresh for the next end.
TEST_F(LibraryApiTest, AJumpRestartsAnEndedSong) {
    const Output output{44100, 2, 16};
    OpenSong(ShortSong());
    std::string ended = RenderAll(Song, output, 1000, 5 * 44100);
    std::vector<uint8_t> buffer(4000);
    ASSERT_EQ(zss_render(Song, buffer.data(), 1000), 0);
    ASSERT_EQ(zss_jump(Song, 1), ZSS_OK);
    std::string again = RenderAll(Song, output, 1000, 5 * 44100);
    // The row in play (the first of the repeat, 0.12 s), order 1, and order 0 once more, until
    // order 1 comes round
    EXPECT_NEAR(static_cast<double>(again.size() / 4) / 44100.0, 2.04, 0.002);
    int order = -1;
    zss_position(Song, &order, nullptr, nullptr);
    EXPECT_EQ(order, 1);
}

// Stereo frames come left channel first: a note panned hard left sounds in the first sample.
TEST_F(LibraryApiTest, StereoFramesStartWithTheLeftChannel) {
    OpenSong(HardLeftSong());
    std::string pcm = RenderAll(Song, Output{44100, 2, 16}, 1000, 44100 / 2);
    ASSERT_EQ(pcm.size(), 44100u / 2 * 4);
    long long left = 0, right = 0;
    for (std::size_t i = 0; i + 4 <= pcm.size(); i += 4) {
        int16_t l, r;
        std::memcpy(&l, &pcm[i], 2);
        std::memcpy(&r, &pcm[i + 2], 2);
        left += std::abs(l);
        right += std::abs(r);
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(left, 50 * right);
}

TEST_F(LibraryApiTest, TheVolumeScalesTheSound) {
    const Output output{44100, 1, 16};
    auto peak = [&](unsigned volume) {
        zss_song song = 0;
        std::string path = WriteFile(Dir + "/song.xm", Image(ShortSong()));
        EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
        EXPECT_EQ(zss_set_output(song, output.Rate, output.Channels, output.Bits), ZSS_OK);
        EXPECT_EQ(zss_set_volume(song, volume), ZSS_OK);
        std::string pcm = RenderAll(song, output, 1000, 44100);
        zss_close(song);
        int most = 0;
        for (std::size_t i = 0; i + 2 <= pcm.size(); i += 2) {
            int16_t v;
            std::memcpy(&v, &pcm[i], 2);
            most = std::max(most, std::abs(static_cast<int>(v)));
        }
        return most;
    };
    const int full = peak(128);
    ASSERT_GT(full, 1000);
    EXPECT_EQ(peak(0), 0);
    EXPECT_NEAR(static_cast<double>(peak(64)) / full, 0.5, 0.05);
}

// A fade-in written A11 from volume 0: the system's rules slide by neither nibble, so the note
// stays silent; FT2's slide up.
static XmSong FadeInSong() {
    XmSong song = HardLeftSong();
    song.Patterns[0].At(0, 0) = {49, 1, 0x10, 0x0A, 0x11};
    return song;
}

static bool Silent(const std::string& pcm) { return pcm.find_first_not_of('\0') == std::string::npos; }

// The system's rules unless FT2's are chosen, and each the stream zssrender writes under them.
TEST_F(LibraryApiTest, TheRulesAreTheSystemsUnlessFt2sAreChosen) {
    const Output output{44100, 2, 16};
    const std::string path = WriteFile(Dir + "/fade.xm", Image(FadeInSong()));
    auto render = [&](int rules) {
        zss_song song = 0;
        EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK) << zss_last_error();
        if (rules >= 0) {
            EXPECT_EQ(zss_set_rules(song, rules), ZSS_OK) << zss_last_error();
        }
        std::string pcm = RenderAll(song, output, 1000, 600 * 44100);
        zss_close(song);
        return pcm;
    };
    const std::string byDefault = render(-1), system = render(ZSS_RULES_SYSTEM), ft2 = render(ZSS_RULES_FT2);
    ASSERT_FALSE(system.empty());
    EXPECT_TRUE(Silent(system));
    EXPECT_FALSE(Silent(ft2));
    // FT2's ticks are whole frames, so the song's length differs a little.
    EXPECT_NE(ft2.size(), system.size());
    EXPECT_TRUE(byDefault == system);
    EXPECT_TRUE(system == ZssrenderRaw(path, ZssrenderArguments(output)));
    EXPECT_TRUE(ft2 == ZssrenderRaw(path, ZssrenderArguments(output) + " --rules=ft2"));

    // The rules hold through a change of output, and FT2's chosen for one song are not the next one's.
    zss_song song = 0;
    ASSERT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
    ASSERT_EQ(zss_set_rules(song, ZSS_RULES_FT2), ZSS_OK);
    ASSERT_EQ(zss_set_output(song, 22050, 1, 8), ZSS_OK);
    const std::string ft2Mono = RenderAll(song, Output{22050, 1, 8}, 1000, 600 * 22050);
    zss_close(song);
    EXPECT_TRUE(ft2Mono == ZssrenderRaw(path, ZssrenderArguments(Output{22050, 1, 8}) + " --rules=ft2"));
    EXPECT_TRUE(render(-1) == system);
}
