/*
 * Builds the small songs the tests play and gets their sound by two routes, the C interface and
 * the zssrender program, so that the streams can be compared byte for byte. A song passes through
 * Image and WriteFile to disk, where OpenSong or zssrender reads it. OpenSong needs the directory
 * made by SetUp, and the previous song closed first, since one module plays at a time.
 */
#include "tests/library/library_fixture.h"

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"

static XmInstrument Square() {
    XmInstrument instrument = XmSquareInstrument(64, 64, 90);
    instrument.Name = "square";
    return instrument;
}

XmSong ShortSong() {
    XmSong song;
    // The trailing spaces are deliberate: zss_name is expected to return the name without them.
    song.Name = "short song   ";
    song.Channels = 2;
    song.Orders = {0, 1};
    for (int p = 0; p < 2; ++p) {
        XmPattern pattern = XmEmptyPattern(8, 2);
        // Note 49 in the first pattern and 50 in the second, so the two orders sound different.
        pattern.At(0, 0) = {static_cast<uint8_t>(49 + p), 1, 0, 0x08, 0x20};
        pattern.At(2, 1) = {61, 1, 0, 0x08, 0xE0};
        pattern.At(5, 0) = {56, 1, 0x30, 0, 0};
        song.Patterns.push_back(pattern);
    }
    song.Instruments.push_back(Square());
    return song;
}

XmSong HardLeftSong() {
    XmSong song;
    song.Channels = 1;
    song.Orders = {0};
    XmPattern pattern = XmEmptyPattern(16, 1);
    pattern.At(0, 0) = {49, 1, 0, 0x08, 0x00};
    song.Patterns.push_back(pattern);
    song.Instruments.push_back(Square());
    return song;
}

std::vector<uint8_t> Image(const XmSong& song) { return XmWrite(song); }

std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) { return WriteBytes(path, bytes); }

// With chunk 1000 and limit 2500 it asks for 1000, 1000 and 500 frames. The limit is in frames,
// while `pcm` grows in bytes.
std::string RenderAll(zss_song song, const Output& output, std::size_t chunk, std::size_t limit) {
    std::string pcm;
    std::vector<uint8_t> buffer(chunk * output.FrameBytes());
    while (pcm.size() < limit * output.FrameBytes()) {
        std::size_t want = limit - pcm.size() / output.FrameBytes();
        if (want > chunk) want = chunk;
        long got = zss_render(song, buffer.data(), want);
        EXPECT_GE(got, 0) << zss_last_error();
        if (got <= 0) break;
        EXPECT_LE(static_cast<std::size_t>(got), want);
        pcm.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got) * output.FrameBytes());
    }
    return pcm;
}

std::string ZssrenderArguments(const Output& output) {
    std::string arguments = "--rate " + std::to_string(output.Rate);
    if (output.Channels == 1) arguments += " --mono";
    if (output.Bits == 8) arguments += " --8bit";
    return arguments;
}

std::string ZssrenderRaw(const std::string& module, const std::string& arguments) {
    ChildCommand command;
    command.Arguments = {ZSSRENDER};
    // Options are split into words, but the module path is added whole, so spaces in it do no
    // harm.
    for (const std::string& word : Words(arguments + " -o -")) command.Arguments.push_back(word);
    command.Arguments.push_back(module);
    ProgramRun run = RunProgram(command);
    EXPECT_EQ(run.End.Code, 0) << arguments << " " << module << ": " << run.Err;
    return run.Out;
}

void LibraryApiTest::SetUp() { Dir = TestDirectory("zss-library-"); }

void LibraryApiTest::OpenSong(const XmSong& song) {
    std::string path = WriteFile(Dir + "/song.xm", Image(song));
    ASSERT_EQ(zss_open_file(path.c_str(), &Song), ZSS_OK) << zss_last_error();
    ASSERT_NE(Song, 0u);
}
