// The C interface on its error paths: each failure gives its code and message, leaves nothing
// open or held (the sanitizer build checks that nothing leaks), and the song in hand, if any,
// plays on untouched.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/library_fixture.h"
#include "tests/support/test_files.h"

namespace {
// One image that must be refused, with the code and text expected. Bytes is a function so that the
// image is built when its test runs, not while the table is initialised at program start.
struct OpenFailure {
    // Becomes the test's suffix, so it must be unique and hold just letters, digits or
    // underscores.
    const char* Name;
    // The bytes given, as a file and as a memory image.
    std::function<std::vector<uint8_t>()> Bytes;
    int Code;
    // Searched for within the message, which may say more around it.
    const char* Detail;
};

// Writes the short song, noting where its parts lie, and keeps the bytes before the offset that
// `where` picks from that layout. The offset must lie inside the image, since a larger one would
// make resize append zeros instead of cutting.
std::vector<uint8_t> Cut(std::size_t (*where)(const XmLayout&)) {
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(ShortSong(), &layout);
    image.resize(where(layout));
    return image;
}

// One channel more than the 32 an XM module may have. The patterns are rebuilt to the same width,
// so that the channel count is what gets the song refused.
XmSong WideSong() {
    XmSong song = ShortSong();
    song.Channels = 33;
    for (XmPattern& pattern : song.Patterns) pattern = XmEmptyPattern(8, 33);
    return song;
}

// Forty bytes still hold the XM signature, so that cut counts as damaged, while plain text and an
// empty image count as a foreign format.
const OpenFailure OpenFailures[] = {
    {"Text", [] { std::string t = "just some words, not a module\n"; return std::vector<uint8_t>(t.begin(), t.end()); },
     ZSS_ERROR_FORMAT, "not an extended module"},
    {"Empty", [] { return std::vector<uint8_t>(); }, ZSS_ERROR_FORMAT, "not an extended module"},
    {"CutInTheHeader", [] { return Cut([](const XmLayout&) -> std::size_t { return 40; }); }, ZSS_ERROR_DAMAGED,
     "truncated"},
    {"CutInAPatternHeader", [] { return Cut([](const XmLayout& l) { return l.PatternHeaders[0] + 5; }); },
     ZSS_ERROR_DAMAGED, "truncated"},
    {"ThirtyThreeChannels", [] { return Image(WideSong()); }, ZSS_ERROR_UNSUPPORTED, "33 channels"},
};

// Found by GoogleTest through the argument's namespace, so it must stay in the same one as
// OpenFailure.
void PrintTo(const OpenFailure& c, std::ostream* out) { *out << c.Name; }

class OpenFails : public LibraryApiTest, public testing::WithParamInterface<OpenFailure> {};

// After a refusal nothing stays held: the next open of a good module succeeds.
void ExpectFreeAfterFailure(const std::string& dir) {
    std::string good = WriteFile(dir + "/good.xm", Image(ShortSong()));
    zss_song song = 0;
    ASSERT_EQ(zss_open_file(good.c_str(), &song), ZSS_OK) << zss_last_error();
    EXPECT_EQ(zss_close(song), ZSS_OK);
}
}  // namespace

TEST_P(OpenFails, FromAFileAndFromMemory) {
    const OpenFailure& c = GetParam();
    std::vector<uint8_t> bytes = c.Bytes();
    std::string path = WriteFile(Dir + "/bad.xm", bytes);

    // A value no failed open may leave behind: the call itself has to write 0.
    zss_song song = 12345;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), c.Code);
    ASSERT_EQ(song, 0u);
    EXPECT_NE(std::string(zss_last_error()).find(c.Detail), std::string::npos) << zss_last_error();
    // An open from a file names the path as well; the memory open below has none to name.
    EXPECT_NE(std::string(zss_last_error()).find(path), std::string::npos) << zss_last_error();
    ExpectFreeAfterFailure(Dir);

    song = 12345;
    // For the empty image data() may be null. Null with size 0 passes as an empty module and gives
    // the format error, not the argument error.
    EXPECT_EQ(zss_open_memory(bytes.data(), bytes.size(), &song), c.Code);
    ASSERT_EQ(song, 0u);
    EXPECT_NE(std::string(zss_last_error()).find(c.Detail), std::string::npos) << zss_last_error();
    ExpectFreeAfterFailure(Dir);
}

INSTANTIATE_TEST_SUITE_P(Library, OpenFails, testing::ValuesIn(OpenFailures),
                         [](const testing::TestParamInfo<OpenFailure>& test) { return test.param.Name; });

// A file cut short after its first pattern (a download cut short) opens with what it holds and
// plays that, its patterns all there, its instruments empty or cut.
TEST_F(LibraryApiTest, AFileCutShortInItsInstrumentsOpensWithWhatItHolds) {
    // The plus turns each lambda into a plain function pointer, giving the list one type. The cuts
    // fall 10 bytes into the first instrument's header and 10 bytes into its first sample's
    // header, both behind the patterns.
    for (std::size_t (*where)(const XmLayout&) : {+[](const XmLayout& l) { return l.InstrumentHeaders[0] + 10; },
                                                  +[](const XmLayout& l) { return l.SampleHeaders[0][0] + 10; }}) {
        std::vector<uint8_t> bytes = Cut(where);
        std::string path = WriteFile(Dir + "/cut.xm", bytes);
        for (bool fromFile : {true, false}) {
            SCOPED_TRACE(fromFile ? "file" : "memory");
            zss_song song = 0;
            ASSERT_EQ(fromFile ? zss_open_file(path.c_str(), &song) : zss_open_memory(bytes.data(), bytes.size(), &song),
                      ZSS_OK)
                << zss_last_error();
            int16_t frames[2 * 1024];
            // The full count is expected: missing instrument data must not shorten the song.
            EXPECT_EQ(zss_render(song, frames, 1024), 1024);
            EXPECT_EQ(zss_close(song), ZSS_OK);
        }
    }
}

TEST_F(LibraryApiTest, FilesThatCannotBeReadAreFileErrors) {
    struct Case {
        std::string Path;
        const char* Detail;
    };
    // The last two paths break the length limit at either end, one empty and one of more than 300
    // bytes; the first two have a valid length and fail on what they name.
    const Case cases[] = {
        {Dir + "/absent.xm", "No such file or directory"},
        {Dir, "not a regular file"},
        {"", "1 to 255 bytes"},
        {Dir + "/" + std::string(300, 'x') + ".xm", "1 to 255 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        zss_song song = 7;
        EXPECT_EQ(zss_open_file(c.Path.c_str(), &song), ZSS_ERROR_FILE);
        EXPECT_EQ(song, 0u);
        EXPECT_NE(std::string(zss_last_error()).find(c.Detail), std::string::npos) << zss_last_error();
        // The code's text stays the same for all four cases; the cause is told by zss_last_error
        // alone.
        EXPECT_STREQ(zss_strerror(ZSS_ERROR_FILE), "the file cannot be read");
    }
    ExpectFreeAfterFailure(Dir);
}

TEST_F(LibraryApiTest, NullPointersAreArgumentErrors) {
    std::vector<uint8_t> image = Image(ShortSong());
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(nullptr, &song), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_open_file("x.xm", nullptr), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_open_memory(nullptr, 10, &song), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_open_memory(image.data(), image.size(), nullptr), ZSS_ERROR_ARGUMENT);
    // Null is refused just when bytes are claimed: with size 0 it is an empty image, which fails
    // on its format.
    EXPECT_EQ(zss_open_memory(nullptr, 0, &song), ZSS_ERROR_FORMAT);
    ExpectFreeAfterFailure(Dir);
}

// A second open, from a file or from memory, succeeds while one song is open, and the first
// gives the very stream it would have given alone.
TEST_F(LibraryApiTest, ASecondOpenLeavesTheFirstAlone) {
    const Output output{44100, 2, 16};
    std::vector<uint8_t> other = Image(HardLeftSong());
    std::string otherPath = WriteFile(Dir + "/other.xm", other);
    OpenSong(ShortSong());
    // The reference stream, rendered with no other song open. The large limit lets it run to the
    // song's end.
    std::string alone = RenderAll(Song, output, 1000, 1u << 20);
    ASSERT_EQ(zss_close(Song), ZSS_OK);

    OpenSong(ShortSong());
    // Broken off early, so that both other opens fall in the middle of the stream; the rest is
    // appended after them.
    std::string interrupted = RenderAll(Song, output, 1000, 5000);
    zss_song second = 99;
    ASSERT_EQ(zss_open_file(otherPath.c_str(), &second), ZSS_OK) << zss_last_error();
    EXPECT_NE(second, Song);
    zss_song third = 99;
    ASSERT_EQ(zss_open_memory(other.data(), other.size(), &third), ZSS_OK) << zss_last_error();
    EXPECT_NE(third, second);
    // The songs differ in channel count, so a number that led to the wrong song would show here.
    EXPECT_EQ(zss_channels(Song), 2);
    EXPECT_EQ(zss_channels(second), 1);
    interrupted += RenderAll(Song, output, 1000, 1u << 20);
    // Compared as a bool so that a mismatch prints two sizes instead of the whole streams.
    EXPECT_TRUE(interrupted == alone) << interrupted.size() << " bytes against " << alone.size();
    EXPECT_EQ(zss_close(second), ZSS_OK);
    EXPECT_EQ(zss_close(third), ZSS_OK);
    EXPECT_EQ(zss_channels(second), ZSS_ERROR_NOT_OPEN);
}

TEST_F(LibraryApiTest, TwoOpensAtOnceBothSucceed) {
    std::vector<uint8_t> image = Image(ShortSong());
    zss_song songs[2] = {0, 0};
    int codes[2] = {1, 1};
    std::vector<std::thread> threads;
    // Each thread writes just its own elements of codes and songs and the image is only read, so
    // no lock is needed; the results are read after both joins.
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] { codes[i] = zss_open_memory(image.data(), image.size(), &songs[i]); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(codes[0], ZSS_OK);
    EXPECT_EQ(codes[1], ZSS_OK);
    EXPECT_NE(songs[0], songs[1]);
    EXPECT_EQ(zss_close(songs[1]), ZSS_OK);
    Song = songs[0];
}

// The reason zss_last_error gives for a refused module is the loader's own, as zssrender says it.
TEST_F(LibraryApiTest, ARefusedModuleNamesTheLoadersReason) {
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(ShortSong(), &layout);
    // Three bytes into the first pattern's header no pattern is whole, so the module is refused,
    // whereas a cut behind the patterns still opens.
    image.resize(layout.PatternHeaders[0] + 3);
    std::string path = WriteFile(Dir + "/cut.xm", image);
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_ERROR_DAMAGED);
    EXPECT_NE(std::string(zss_last_error()).find("the file is cut short before its first pattern"), std::string::npos)
        << zss_last_error();
    EXPECT_EQ(zss_open_memory(image.data(), image.size(), &song), ZSS_ERROR_DAMAGED);
    EXPECT_NE(std::string(zss_last_error()).find("the file is cut short before its first pattern"), std::string::npos)
        << zss_last_error();
}

// Each thread keeps its own latest failure.
TEST_F(LibraryApiTest, TheLastErrorIsPerThread) {
    // The main thread fails first. The new thread must see an empty message, then fails in its own
    // way, and the main thread must still find the message about the volume.
    EXPECT_EQ(zss_set_volume(0, 1), ZSS_ERROR_NOT_OPEN);
    std::string other;
    std::thread([&] {
        other = zss_last_error();
        zss_open_file("", &Song);
    }).join();
    // `other` is filled by the thread through a reference, so it is read after the join.
    EXPECT_EQ(other, "");
    EXPECT_NE(std::string(zss_last_error()).find("zss_set_volume"), std::string::npos) << zss_last_error();
}

TEST(LibraryVersion, TheHeadersMacrosAreTheLibrarysVersion) {
    // Joined from the header's numbers, so a header and a library of different versions fail here.
    const std::string macros = std::to_string(ZSS_VERSION_MAJOR) + "." + std::to_string(ZSS_VERSION_MINOR) + "." +
                               std::to_string(ZSS_VERSION_PATCH);
    EXPECT_EQ(macros, zss_version());
    EXPECT_STREQ(zss_strerror(ZSS_ERROR_MEMORY), "out of memory");
}

// A request of no frames writes nothing and moves nothing: the stream stays as without it.
TEST_F(LibraryApiTest, AZeroLengthRenderWritesNothing) {
    const Output output{44100, 2, 16};
    OpenSong(ShortSong());
    std::string plain = RenderAll(Song, output, 333, 1u << 20);
    ASSERT_EQ(zss_close(Song), ZSS_OK);

    OpenSong(ShortSong());
    std::string withEmpty;
    // Four bytes a frame, two channels of 16 bits. The fill value shows whether an empty request
    // wrote to the buffer.
    std::vector<uint8_t> buffer(333 * 4, 0xAB);
    for (;;) {
        // The two pairs start out different, so the comparison fails if zss_position writes
        // nothing.
        int order = -1, row = -1, laterOrder = -2, laterRow = -2;
        zss_position(Song, &order, nullptr, &row);
        // With no frames asked for, a null buffer is accepted; the last line of this test shows it
        // refused for 10 frames.
        EXPECT_EQ(zss_render(Song, nullptr, 0), 0);
        EXPECT_EQ(zss_render(Song, buffer.data(), 0), 0);
        EXPECT_EQ(buffer[0], 0xAB);
        zss_position(Song, &laterOrder, nullptr, &laterRow);
        EXPECT_EQ(order, laterOrder);
        EXPECT_EQ(row, laterRow);
        long got = zss_render(Song, buffer.data(), 333);
        ASSERT_GE(got, 0);
        // Zero for a request of 333 frames means the song has ended, unlike the zeros of the empty
        // requests above.
        if (got == 0) break;
        withEmpty.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got) * 4);
        // The render overwrote the marker, so it is put back for the next round's check.
        std::fill(buffer.begin(), buffer.end(), 0xAB);
    }
    EXPECT_TRUE(withEmpty == plain);
    EXPECT_EQ(zss_render(Song, nullptr, 10), ZSS_ERROR_ARGUMENT);
}

// Once closed, the song's number names nothing for every call; a new open gets a new number.
TEST_F(LibraryApiTest, ACallAfterCloseIsNotOpen) {
    OpenSong(ShortSong());
    std::vector<uint8_t> buffer(4000);
    ASSERT_GT(zss_render(Song, buffer.data(), 1000), 0);
    const zss_song closed = Song;
    ASSERT_EQ(zss_close(closed), ZSS_OK);
    Song = 0;

    int order = 0;
    // Three numbers that name no open song: one already closed, the 0 that a failed open hands
    // out, and one not given out yet. Each has to fail alike in every call below.
    for (zss_song song : {closed, zss_song{0}, closed + 1000}) {
        SCOPED_TRACE(song);
        EXPECT_EQ(zss_render(song, buffer.data(), 1000), ZSS_ERROR_NOT_OPEN);
        EXPECT_NE(std::string(zss_last_error()).find("zss_render: the song is not open"), std::string::npos);
        EXPECT_EQ(zss_close(song), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_output(song, 44100, 2, 16), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_volume(song, 64), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_loop(song, 1), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_set_rules(song, ZSS_RULES_FT2), ZSS_ERROR_NOT_OPEN);
        // Returns a pointer, so a null takes the place of the error code.
        EXPECT_EQ(zss_name(song), nullptr);
        EXPECT_EQ(zss_channels(song), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_song_length(song), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_position(song, &order, nullptr, nullptr), ZSS_ERROR_NOT_OPEN);
        EXPECT_EQ(zss_jump(song, 0), ZSS_ERROR_NOT_OPEN);
    }
    OpenSong(ShortSong());
    // If the number were given out again, a caller still holding the old one would reach the new
    // song; the call below shows that it doesn't.
    EXPECT_NE(Song, closed);
    EXPECT_EQ(zss_render(closed, buffer.data(), 1000), ZSS_ERROR_NOT_OPEN);
    EXPECT_GT(zss_render(Song, buffer.data(), 1000), 0);
}

TEST_F(LibraryApiTest, SettingsOutOfRangeAreRefused) {
    OpenSong(ShortSong());
    const struct {
        unsigned Rate, Channels, Bits;
    } outputs[] = {{999, 2, 16}, {65536, 2, 16}, {44100, 0, 16}, {44100, 3, 16}, {44100, 2, 12}, {44100, 2, 0}};
    for (const auto& o : outputs) EXPECT_EQ(zss_set_output(Song, o.Rate, o.Channels, o.Bits), ZSS_ERROR_ARGUMENT);
    EXPECT_EQ(zss_set_volume(Song, 129), ZSS_ERROR_ARGUMENT);
    for (int rules : {-1, 2}) EXPECT_EQ(zss_set_rules(Song, rules), ZSS_ERROR_ARGUMENT);
    // Orders count from 0, so a song of 2 has orders 0 and 1, and 2 is the first one refused.
    EXPECT_EQ(zss_jump(Song, 2), ZSS_ERROR_ARGUMENT);
    EXPECT_NE(std::string(zss_last_error()).find("past the song's 2 orders"), std::string::npos);
    // The lowest and highest rates are accepted, and the output may be set more than once while
    // nothing has been rendered.
    EXPECT_EQ(zss_set_output(Song, 1000, 1, 8), ZSS_OK);
    EXPECT_EQ(zss_set_output(Song, 65535, 2, 16), ZSS_OK);

    std::vector<uint8_t> buffer(4000);
    // From this first render on the output format and the rules are fixed; the volume can still
    // change, here to its highest value, 128.
    ASSERT_GT(zss_render(Song, buffer.data(), 100), 0);
    EXPECT_EQ(zss_set_output(Song, 22050, 2, 16), ZSS_ERROR_STATE);
    EXPECT_NE(std::string(zss_last_error()).find("before the first render"), std::string::npos);
    EXPECT_EQ(zss_set_rules(Song, ZSS_RULES_FT2), ZSS_ERROR_STATE);
    EXPECT_NE(std::string(zss_last_error()).find("before the first render"), std::string::npos);
    EXPECT_EQ(zss_set_volume(Song, 128), ZSS_OK);
}

TEST_F(LibraryApiTest, EveryCodeHasItsText) {
    // Runs upward through consecutive codes from ZSS_ERROR_MEMORY to ZSS_OK. A code added below
    // ZSS_ERROR_MEMORY would not be checked unless the start is moved.
    for (int code = ZSS_ERROR_MEMORY; code <= ZSS_OK; ++code) EXPECT_STRNE(zss_strerror(code), "unknown error");
    EXPECT_STREQ(zss_strerror(-100), "unknown error");
    // Written out here, so this line has to change together with the version macros.
    EXPECT_STREQ(zss_version(), "0.2.1");
}

// The library's own progress lines would land in the host program's output: it writes none.
TEST_F(LibraryApiTest, WritesNothingToTheConsole) {
    // Capture starts before any library call, so the failed open, the good one, the render and the
    // close are all covered.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string path = WriteFile(Dir + "/song.xm", Image(ShortSong()));
    zss_song song = 0;
    zss_open_file((Dir + "/absent.xm").c_str(), &song);
    zss_open_file(path.c_str(), &song);
    std::vector<uint8_t> buffer(40000);
    zss_render(song, buffer.data(), 10000);
    zss_close(song);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
