// zssrender's command line end to end: what each option and each refusal gives, in tables.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/render/render_fixture.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"

namespace fs = std::filesystem;

namespace {

// Raw 16-bit little-endian PCM as points; 8-bit unsigned PCM scaled as libsndfile reads it.
std::vector<short> RawPoints(const std::string& bytes, int bits) {
    std::vector<short> points;
    if (bits == 16) {
        // The low byte comes first: 0x34, 0x12 give 0x1234. Without the casts to uint8_t a low
        // byte of 0x80 or more could sign-extend and overwrite the high byte. An odd byte at the
        // end is dropped.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            points.push_back(static_cast<short>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    } else {
        // Unsigned 8-bit sound rests at 128, so 128 gives 0, 0 gives -32768 and 255 gives 32512.
        for (char c : bytes) points.push_back(static_cast<short>((static_cast<uint8_t>(c) - 128) * 256));
    }
    return points;
}

// Two channels with notes, loud enough to hear and quiet enough not to clip.
XmSong OptionSong() {
    XmSong song = RenderTestSong(1, 4, 2);
    song.Patterns[0].At(0, 0) = {49, 1, 0, 0, 0};
    // An octave above the first note, on the other channel. In XM the volume column values 0x10 to
    // 0x50 set volume 0 to 64, so 0x30 plays this one at 32.
    song.Patterns[0].At(1, 1) = {61, 1, 0x30, 0, 0};
    return song;
}

// The folder every case runs in: modules good and bad, a folder, a link to the module.
std::string CaseFolder() {
    std::string dir = RenderTestDirectory();
    WriteSong(OptionSong(), dir + "/song.xm");
    WriteSong(RenderTestSong(2, 8, 1), dir + "/other.xm");
    fs::create_directories(dir + "/sub");
    fs::create_directories(dir + "/outdir");
    WriteSong(OptionSong(), dir + "/sub/song.xm");
    WriteSong(OptionSong(), dir + "/-dash.xm");
    std::ofstream(dir + "/junk.xm") << std::string(300, 'A');
    std::ofstream(dir + "/empty.xm");
    std::vector<uint8_t> image = XmWrite(OptionSong());
    std::ofstream(dir + "/cut.xm", std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 200);
    XmSong many = OptionSong();
    many.PatternCountField = 300;
    WriteSong(many, dir + "/many.xm");
    WriteSong(RenderTestSong(1, 4, 33), dir + "/wide.xm");
    fs::create_symlink("song.xm", dir + "/link.wav");
    // Folders where one module's output reaches another's: through a link to a file not there
    // yet, and through a hard link to one that is.
    fs::create_directories(dir + "/linked");
    fs::create_symlink("song.wav", dir + "/linked/other.wav");
    fs::create_directories(dir + "/hard");
    std::ofstream(dir + "/hard/song.wav") << "old";
    fs::create_hard_link(dir + "/hard/song.wav", dir + "/hard/other.wav");
    // A module that another module's output would replace: other.wav, reached through a link.
    WriteSong(OptionSong(), dir + "/other.wav");
    fs::create_directories(dir + "/mods");
    fs::create_symlink("../other.wav", dir + "/mods/lnk.xm");
    return dir;
}

}  // namespace

struct UsageCase {
    const char* Arguments;
    int ExitCode;
    const char* Message;  // on standard error
};

class RenderUsage : public testing::TestWithParam<UsageCase> {};

// Every refusal is one message on standard error and an exit code: 2 for a command line that
// cannot be used (nothing is rendered), 1 for a module that cannot be loaded or written.
TEST_P(RenderUsage, RefusesWhatItCannotRender) {
    const UsageCase& c = GetParam();
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender(c.Arguments, dir);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    // Message is only a part of the text, so a row may give just its telling words. An empty one
    // is found in any text, which leaves the --help row checked by its exit code alone.
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    if (c.ExitCode == 2) {
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(fs::exists(dir + "/song.wav"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderUsage,
    testing::Values(
        UsageCase{"", 2, "zssrender: no module file given\nTry 'zssrender --help'"},
        UsageCase{"--loud song.xm", 2, "unknown option --loud\n"},
        UsageCase{"--loud=3 song.xm", 2, "unknown option --loud\n"},
        UsageCase{"-mz song.xm", 2, "unknown option -z\n"},
        UsageCase{"--seconds 0 song.xm", 2, "--seconds needs"},
        UsageCase{"--seconds=1x song.xm", 2, "--seconds needs"},
        UsageCase{"--seconds 1e-7 song.xm", 2, "--seconds needs"},
        UsageCase{"song.xm --seconds", 2, "--seconds needs"},
        UsageCase{"--rate 70000 song.xm", 2, "--rate needs"},
        UsageCase{"--volume 129 song.xm", 2, "--volume needs a whole number from 0 to 128"},
        UsageCase{"--volume=6.5 song.xm", 2, "--volume needs"},
        UsageCase{"--format mp3 song.xm", 2, "--format needs wav, flac, ogg or raw"},
        UsageCase{"--format wav.flac song.xm", 2, "--format needs wav, flac, ogg or raw"},
        UsageCase{"-o", 2, "-o needs"},
        UsageCase{"-o out.mp3 song.xm", 2, "cannot tell the kind of out.mp3 from its name"},
        UsageCase{"-o out song.xm", 2, "cannot tell the kind of out from its name"},
        UsageCase{"-o out.wav song.xm other.xm", 2, "-o names a folder when several modules are given"},
        UsageCase{"-o - song.xm other.xm", 2, "-o - takes a single module"},
        UsageCase{"song.xm sub/song.xm", 2, "song.xm and sub/song.xm would both be written to song.wav"},
        UsageCase{"-o linked song.xm other.xm", 2, "song.xm and other.xm would both be written to linked/other.wav"},
        UsageCase{"-o hard song.xm other.xm", 2, "song.xm and other.xm would both be written to hard/other.wav"},
        UsageCase{"--format ogg -o out.wav song.xm", 2, "--format ogg does not match out.wav"},
        UsageCase{"-o link.wav song.xm", 2, "the output would overwrite song.xm"},
        UsageCase{"other.xm mods/lnk.xm", 2, "the output would overwrite mods/lnk.xm"},
        UsageCase{"missing.xm", 1, "zssrender: cannot load missing.xm: cannot open the file: No such file or directory\n"},
        UsageCase{"junk.xm", 1, "zssrender: cannot load junk.xm: no loader knows the file's format\n"},
        UsageCase{"cut.xm", 1, "zssrender: cannot load cut.xm: the file header is cut short\n"},
        UsageCase{"many.xm", 1, "zssrender: cannot load many.xm: 300 patterns, more than 254\n"},
        UsageCase{"empty.xm", 1, "zssrender: cannot load empty.xm: the file is empty\n"},
        UsageCase{"sub", 1, "zssrender: cannot load sub: not a regular file\n"},
        UsageCase{"wide.xm", 1, "zssrender: cannot play wide.xm: 33 channels; the player plays at most 32\n"},
        UsageCase{"-o nodir/out.wav song.xm", 1, "cannot write nodir/out.wav"},
        UsageCase{"--help", 0, ""}));

// Frames is the rate times the seconds, with 44100 when no rate is given: 0.5 s is 22050 frames,
// 0.25 s is 11025, and one second at 8000 is 8000.
struct FormCase {
    const char* Arguments;
    const char* File;  // what it writes
    int Channels;
    int Subtype;
    long long Frames;
};

class RenderCommandLine : public testing::TestWithParam<FormCase> {};

// getopt_long's forms: values after `=` or joined to a short option, bundled short options,
// options after the file, and `--` before a file name that starts with a dash.
TEST_P(RenderCommandLine, EachFormMeansTheSame) {
    const FormCase& c = GetParam();
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender(c.Arguments, dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    WavFile facts = ReadWavFile(dir + "/" + c.File);
    // Stops here when the expected file is not there or cannot be read, since the facts below
    // would then describe nothing.
    ASSERT_TRUE(facts.Opened) << c.File;
    EXPECT_EQ(facts.Channels, c.Channels);
    EXPECT_EQ(facts.Subtype, c.Subtype);
    EXPECT_EQ(facts.Frames, c.Frames);
}

// In -m8s the last letter takes the next word as its value, so the bundle means mono, 8 bits and
// 0.5 seconds. getopt_long also accepts a long name cut short while it fits one option only, so
// --sec and --out stand for --seconds and --output; a new option that begins the same way would
// break those rows.
INSTANTIATE_TEST_SUITE_P(
    Forms, RenderCommandLine,
    testing::Values(FormCase{"--seconds=0.5 song.xm", "song.wav", 2, SF_FORMAT_PCM_16, 22050},
                    FormCase{"-s0.5 song.xm", "song.wav", 2, SF_FORMAT_PCM_16, 22050},
                    FormCase{"song.xm -s 0.5", "song.wav", 2, SF_FORMAT_PCM_16, 22050},
                    FormCase{"-m8s 0.5 song.xm", "song.wav", 1, SF_FORMAT_PCM_U8, 22050},
                    FormCase{"-m8o m.wav -s0.25 song.xm", "m.wav", 1, SF_FORMAT_PCM_U8, 11025},
                    FormCase{"--mono --8bit --rate=8000 --seconds 1 song.xm", "song.wav", 1, SF_FORMAT_PCM_U8, 8000},
                    FormCase{"--sec 0.5 --out=o.wav song.xm", "o.wav", 2, SF_FORMAT_PCM_16, 22050},
                    FormCase{"-s 0.5 -- -dash.xm", "-dash.wav", 2, SF_FORMAT_PCM_16, 22050}));

struct KindCase {
    const char* Arguments;
    const char* File;
    int Major;  // 0: raw PCM
    int Subtype;
};

class RenderKinds : public testing::TestWithParam<KindCase> {};

// The file's name decides its kind; lossless kinds hold the very points of the raw stream.
TEST_P(RenderKinds, TheNameDecidesTheKind) {
    const KindCase& c = GetParam();
    if (c.Major == SF_FORMAT_OGG) {
        // Support for Vorbis depends on how libsndfile was built, so the library itself is asked,
        // with the rate and channels of the render, and the case is skipped instead of failing.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        if (!sf_format_check(&info)) GTEST_SKIP() << "this libsndfile writes no Ogg Vorbis";
    }
    std::string dir = CaseFolder();
    const std::string options = std::string(c.Arguments) + " -s 0.5 ";
    RenderRun run = RunZssrender(options + "song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find(std::string("frames (0.500 s) to ") + c.File), std::string::npos) << run.Out;
    // Finds -8 only as an option of its own, not inside a bundle such as -m8. The bundled row is
    // raw and returns before `bits` is used; a row whose points are compared must spell -8
    // separately.
    const int bits = std::string(c.Arguments).find("-8") != std::string::npos ? 8 : 16;
    // The same settings once more, sent to standard output as the reference. Where the row already
    // has an -o, this relies on the later one taking effect.
    RenderRun raw = RunZssrender(options + "-o - song.xm", dir);
    ASSERT_EQ(raw.ExitCode, 0) << raw.Err;
    // Raw PCM has no header for libsndfile to read, so the file must equal the stream byte for
    // byte.
    if (c.Major == 0) {
        EXPECT_TRUE(ReadFile(dir + "/" + c.File) == raw.Out);
        return;
    }
    WavFile facts = ReadWavFile(dir + "/" + c.File);
    ASSERT_TRUE(facts.Opened);
    EXPECT_EQ(facts.Major, c.Major);
    EXPECT_EQ(facts.Subtype, c.Subtype);
    EXPECT_EQ(facts.Frames, 22050);
    // Vorbis is lossy, so for Ogg only the kind and the length are compared, not the points.
    if (c.Major != SF_FORMAT_OGG) {
        EXPECT_TRUE(facts.Points == RawPoints(raw.Out, bits));
    }
}

// OUT.WAV shows that the ending counts in either case, and the rows without -o that the module's
// name takes the ending of the format. FLAC stores 8-bit points signed, hence PCM_S8 where a WAV
// file has PCM_U8.
INSTANTIATE_TEST_SUITE_P(Kinds, RenderKinds,
                         testing::Values(KindCase{"-o out.wav", "out.wav", SF_FORMAT_WAV, SF_FORMAT_PCM_16},
                                         KindCase{"-o OUT.WAV", "OUT.WAV", SF_FORMAT_WAV, SF_FORMAT_PCM_16},
                                         KindCase{"-o out.flac", "out.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
                                         KindCase{"-8 -o out.flac", "out.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_S8},
                                         KindCase{"-o out.ogg", "out.ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
                                         KindCase{"--format flac", "song.flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_16},
                                         KindCase{"-o out.raw", "out.raw", 0, 0},
                                         KindCase{"-m8 --format=raw", "song.raw", 0, 0}));

struct SeveralCase {
    const char* Arguments;
    int ExitCode;
    std::vector<const char*> Files;  // written, each a quarter of a second
};

class RenderSeveral : public testing::TestWithParam<SeveralCase> {};

// Several modules in one call, each to its own file; one that fails does not stop the others.
TEST_P(RenderSeveral, EachModuleToItsOwnFile) {
    const SeveralCase& c = GetParam();
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender(std::string("-s 0.25 ") + c.Arguments, dir);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    std::size_t done = 0;
    // Stepping one character past each match keeps the search from finding it again. One such line
    // is expected for each file written: 0.25 s at 44100 is 11025 frames.
    for (std::size_t at = 0; (at = run.Out.find("RND_DONE: 11025 frames", at)) != std::string::npos; ++at) ++done;
    EXPECT_EQ(done, c.Files.size()) << run.Out;
    for (const char* file : c.Files) {
        SCOPED_TRACE(file);
        if (std::string(file).ends_with(".raw")) {
            // Two channels of two bytes make 4 bytes a frame, 44100 bytes in all.
            EXPECT_EQ(fs::file_size(dir + "/" + file), 11025u * 4);
        } else {
            EXPECT_EQ(ReadWavFile(dir + "/" + file).Frames, 11025);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RenderSeveral,
    testing::Values(SeveralCase{"-o outdir song.xm other.xm", 0, {"outdir/song.wav", "outdir/other.wav"}},
                    SeveralCase{"-f song.xm other.xm", 0, {"song.wav", "other.wav"}},
                    SeveralCase{"-o outdir/ --format raw sub/song.xm other.xm", 0, {"outdir/song.raw", "outdir/other.raw"}},
                    SeveralCase{"-o outdir song.xm missing.xm other.xm", 1, {"outdir/song.wav", "outdir/other.wav"}},
                    SeveralCase{"-o outdir song.xm", 0, {"outdir/song.wav"}}));

// The system's global volume scales every voice's final volume: 64 gives half of each point
// (to within the rounding of the weights), 0 silence, and 128 is what no option gives.
TEST(RenderVolume, GlobalVolumeScalesTheMix) {
    std::string dir = CaseFolder();
    // Gives the largest distance from zero together with the raw bytes, so levels can be compared
    // by number and whole renders exactly.
    auto peak = [&](const std::string& options) {
        RenderRun run = RunZssrender(options + " -s 1 -o - song.xm", dir);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::vector<short> points = RawPoints(run.Out, 16);
        int most = 0;
        // Widened to int first, because the magnitude of -32768 does not fit in a short.
        for (short p : points) most = std::max(most, std::abs(static_cast<int>(p)));
        return std::make_pair(most, run.Out);
    };
    auto [full, fullBytes] = peak("--volume 128");
    auto [half, halfBytes] = peak("--volume=64");
    auto [none, noneBytes] = peak("--volume 0");
    EXPECT_TRUE(peak("").second == fullBytes);
    // Without a clearly audible full render, the checks for half volume and silence could pass on
    // a song that plays nothing.
    EXPECT_GT(full, 1000);
    // The margin is 2 points plus one percent of the full peak: a peak of 8000 must come out at
    // 4000, give or take 82.
    EXPECT_NEAR(half, full / 2, 2 + full / 100);
    EXPECT_EQ(none, 0);
}

// --bench renders without writing: its line names no file, and none is made.
TEST(RenderBench, WritesNothingAndSaysSo) {
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender("--bench -s 1 song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The processor time changes from run to run, so only its form is checked; the frame count is
    // fixed by one second at 44100.
    EXPECT_TRUE(std::regex_search(run.Out, std::regex("bench: frames=44100 cpu_seconds=[0-9.]+\n"))) << run.Out;
    EXPECT_NE(run.Out.find("RND_DONE: 44100 frames (1.000 s), not written (--bench)\n"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(".wav"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/song.wav"));
}

// With -o -, standard output is kept for PCM alone: --bench, which writes none, leaves it empty.
TEST(RenderBench, KeepsStandardOutputEmptyWithDashO) {
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender("--bench -s 1 -o - song.xm", dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(std::regex_search(run.Err, std::regex("bench: frames=44100 cpu_seconds=[0-9.]+\n"))) << run.Err;
    EXPECT_NE(run.Err.find("RND_DONE: 44100 frames (1.000 s), not written (--bench)\n"), std::string::npos) << run.Err;
}

struct DeviceCase {
    const char* Arguments;
    int ExitCode;
    const char* Message;  // on standard output, or on standard error when the run fails
    int Times;            // how often
};

class RenderDevice : public testing::TestWithParam<DeviceCase> {};

// A character device takes raw PCM, of every module in turn: /dev/null to time or check a render;
// one that refuses writes fails as a full disk does.
TEST_P(RenderDevice, TakesRawPcm) {
    const DeviceCase& c = GetParam();
    std::string dir = CaseFolder();
    RenderRun run = RunZssrender(std::string("-s 0.25 ") + c.Arguments, dir);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    const std::string& text = c.ExitCode == 0 ? run.Out : run.Err;
    int times = 0;
    for (std::size_t at = 0; (at = text.find(c.Message, at)) != std::string::npos; ++at) ++times;
    EXPECT_EQ(times, c.Times) << run.Out << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, RenderDevice,
    testing::Values(DeviceCase{"-o /dev/null song.xm", 0, "RND_DONE: 11025 frames (0.250 s) to /dev/null\n", 1},
                    DeviceCase{"--trace=voices -o /dev/null song.xm other.xm", 0,
                               "RND_DONE: 11025 frames (0.250 s) to /dev/null\n", 2},
                    DeviceCase{"-o /dev/full song.xm", 1, "writing /dev/full failed: No space left on device", 1}));

// --help names every option, --bench included, and the man page describes each of them.
TEST(RenderHelp, HelpVersionAndManPageAgree) {
    std::string dir = RenderTestDirectory();
    RenderRun help = RunZssrender("--help", dir);
    ASSERT_EQ(help.ExitCode, 0);
    // rfind with position 0 matches only at the very start, so nothing may be printed before the
    // usage line.
    EXPECT_EQ(help.Out.rfind("usage: zssrender [OPTION]... FILE...\n", 0), 0u) << help.Out;
    std::set<std::string> options;
    // Digits are allowed for the sake of --8bit. A name ends at the first other character, so a
    // value shown after `=` is left out, and the set keeps a name once however often the help
    // mentions it.
    std::regex option("--[a-z0-9]+");
    for (auto it = std::sregex_iterator(help.Out.begin(), help.Out.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    // The man page loop below goes over the names found in the help, so an option missing from the
    // help would escape it; this fixed list catches that.
    for (const char* expected : {"--output", "--format", "--seconds", "--rate", "--volume", "--mono", "--8bit",
                                 "--trace", "--bench", "--help", "--version"})
        EXPECT_EQ(options.count(expected), 1u) << expected;
    EXPECT_EQ(RunZssrender("-h", dir).Out, help.Out);

    RenderRun version = RunZssrender("--version", dir);
    EXPECT_EQ(version.ExitCode, 0);
    // regex_match must cover the whole output, so one line with three numbers is all that may
    // appear, while the numbers themselves are free to change.
    EXPECT_TRUE(std::regex_match(version.Out, std::regex("zssrender \\(Zentari Sound Server\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.Out;

    std::string page = ReadFile(ZSSRENDER_MAN_PAGE);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.rfind(".TH ZSSRENDER 1", 0), 0u);
    for (const std::string& name : options) {
        std::string roff;  // as the page writes it: each dash escaped
        // --8bit, for example, is looked up as \-\-8bit.
        for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(roff), std::string::npos) << name << " is not in the man page";
    }
}
