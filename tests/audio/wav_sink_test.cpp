#include <gtest/gtest.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/audio_sink.h"
#include "platform/host/file_identity.h"
#include "platform/machine/clock.h"
#include "tests/audio/audio_test_config.h"
#include "tests/support/riff_header.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"

struct WavCase {
    ZSS_AudioFormat Format;
    unsigned Frames;
};

class WavSinkTest : public testing::TestWithParam<WavCase> {};

// What the file holds must be what was written, point for point, at the rate and width given.
TEST_P(WavSinkTest, FileReadsBackAsWritten) {
    const WavCase& c = GetParam();
    std::string path = AudioTestDirectory() + "/out.wav";
    std::vector<char> frames = TestFrames(c.Format, c.Frames);

    ZSS_AudioSink* sink = ZSS_AudioOpenWav(path.c_str(), c.Format);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(ZSS_AudioSinkKind(sink), ZSS_AudioKind::Wav);
    // Two writes of odd sizes, so a block boundary inside the sink's own chunks is crossed.
    unsigned first = c.Frames / 3;
    unsigned frameBytes = c.Format.Channels * c.Format.Bits / 8;
    ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data(), first));
    ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data() + first * frameBytes, c.Frames - first));
    EXPECT_EQ(ZSS_AudioFramesWritten(sink), c.Frames);
    ZSS_AudioClose(sink);

    const WavFile file = ReadWavFile(path);
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.Rate, static_cast<int>(c.Format.Rate));
    EXPECT_EQ(file.Channels, c.Format.Channels);
    EXPECT_EQ(file.Frames, static_cast<long long>(c.Frames));
    EXPECT_EQ(file.Major, SF_FORMAT_WAV);
    EXPECT_EQ(file.Subtype, c.Format.Bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    const std::vector<short>& points = file.Points;
    ASSERT_EQ(points.size(), static_cast<std::size_t>(c.Frames) * c.Format.Channels);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Stereo frames arrive right channel first and are stored left first.
        std::size_t j = c.Format.Channels == 2 ? i ^ 1 : i;
        int expected = c.Format.Bits == 16
                           ? static_cast<int16_t>(static_cast<uint8_t>(frames[2 * j]) |
                                                  static_cast<uint8_t>(frames[2 * j + 1]) << 8)
                           : (static_cast<uint8_t>(frames[j]) - 128) * 256;
        ASSERT_EQ(points[i], expected) << "point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WavSinkTest,
                         testing::Values(WavCase{{44100, 2, 16}, 5000}, WavCase{{22050, 1, 16}, 1},
                                         WavCase{{21739, 2, 8}, 3001}, WavCase{{8000, 1, 8}, 2500}));

TEST(WavSink, RefusesWhatItCannotWrite) {
    std::string dir = AudioTestDirectory();
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/missing/out.wav").c_str(), {44100, 2, 16}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {44100, 3, 16}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {44100, 2, 12}), nullptr);
    EXPECT_EQ(ZSS_AudioOpenWav((dir + "/out.wav").c_str(), {0, 2, 16}), nullptr);
}

// The header on disk follows the file as it grows, so that a program that dies leaves a file
// whose header counts all but at most a tenth of a second of what it holds.
TEST(WavSink, HeaderCountsTheFramesWhileTheFileGrows) {
    const ZSS_AudioFormat format{44100, 2, 16};
    const uint64_t lag = format.Rate / 10;
    std::string path = AudioTestDirectory() + "/growing.wav";
    ZSS_AudioSink* sink = ZSS_AudioOpenWav(path.c_str(), format);
    ASSERT_NE(sink, nullptr);
    std::vector<char> block = TestFrames(format, 441);
    for (uint64_t written = 441; written <= format.Rate * 3 / 2; written += 441) {
        ASSERT_TRUE(ZSS_AudioWrite(sink, block.data(), 441));
        RiffHeader header = ReadRiffHeader(path);
        ASSERT_TRUE(header.Valid);
        ASSERT_EQ((header.FileSize - header.DataOffset) / 4, written);  // nothing held back
        const uint64_t counted = header.DataSize / 4;
        ASSERT_LE(counted, written);
        ASSERT_LT(written - counted, lag) << "the header counts " << counted << " of " << written << " frames";
        if (counted > 0) {
            ASSERT_EQ(header.RiffSize, header.DataOffset - 8 + header.DataSize);
        }
    }
    ZSS_AudioClose(sink);
}

struct ContainerCase {
    ZSS_AudioFormat Format;
    uint64_t PlannedFrames;
    int Type;  // what libsndfile reads the file as
    const char* Form;
};

// A file planned to pass what a plain WAV can count is RF64 from its first byte; anything
// shorter stays a plain WAV, as readers without RF64 expect.
TEST(WavSink, Rf64OnlyPastWhatAPlainWavCanCount) {
    const ZSS_AudioFormat loud{65535, 2, 16};
    const uint64_t max = ZSS_WavMaxPlainFrames({44100, 2, 16});
    const ContainerCase cases[] = {
        {{44100, 2, 16}, 0, SF_FORMAT_WAV, "RIFF"},  // unknown length, as in the players
        {{44100, 2, 16}, max, SF_FORMAT_WAV, "RIFF"},
        {{44100, 2, 16}, max + 1, SF_FORMAT_RF64, "RF64"},
        {loud, 17000ull * 65535, SF_FORMAT_RF64, "RF64"},  // zssrender --seconds 17000 --rate 65535
        {loud, 16000ull * 65535, SF_FORMAT_WAV, "RIFF"},
        {{65535, 1, 8}, 17000ull * 65535, SF_FORMAT_WAV, "RIFF"},  // a quarter of the bytes
    };
    std::string dir = AudioTestDirectory();
    for (const ContainerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Format.Rate << " Hz, " << c.Format.Channels << "x" << c.Format.Bits
                                        << ", " << c.PlannedFrames << " frames planned");
        std::string path = dir + "/planned.wav";
        ZSS_AudioSink* sink = ZSS_AudioOpenWav(path.c_str(), c.Format, c.PlannedFrames);
        ASSERT_NE(sink, nullptr);
        std::vector<char> frames = TestFrames(c.Format, 1000);
        ASSERT_TRUE(ZSS_AudioWrite(sink, frames.data(), 1000));
        ZSS_AudioClose(sink);
        const WavFile file = ReadWavFile(path);
        ASSERT_TRUE(file.Opened);
        EXPECT_EQ(file.Major, c.Type);
        EXPECT_EQ(file.Frames, 1000);
        EXPECT_EQ(ReadRiffHeader(path).Form, c.Form);
    }
}

// The frames a plain WAV takes fill its 32-bit RIFF count but for a little room for the header.
TEST(WavSink, PlainWavLimitFitsTheRiffCount) {
    const ZSS_AudioFormat formats[] = {{44100, 2, 16}, {65535, 1, 16}, {8000, 2, 8}, {22050, 1, 8}};
    for (const ZSS_AudioFormat& format : formats) {
        const uint64_t frameBytes = format.Channels * format.Bits / 8;
        const uint64_t bytes = ZSS_WavMaxPlainFrames(format) * frameBytes;
        EXPECT_LE(bytes + 44 - 8, 0xFFFFFFFFull);
        EXPECT_GT(bytes, 0xFFFFFFFFull - 8192);
    }
}

// A recording goes only to a regular file, and never over the module being played, however it
// is reached; a FIFO or a device is not even opened.
TEST(WavSink, WritesOnlyARegularFileThatIsNotTheModule) {
    std::string dir = AudioTestDirectory();
    std::string module = dir + "/song.xm";
    std::ofstream(module) << "the module's bytes";
    struct stat info {};
    ASSERT_EQ(::stat(module.c_str(), &info), 0);
    ZSS_NoteModuleFile(module.c_str(), info);
    std::filesystem::create_symlink(module, dir + "/symlink.wav");
    std::filesystem::create_hard_link(module, dir + "/hardlink.wav");
    std::filesystem::create_symlink("/dev/null", dir + "/device.wav");
    std::filesystem::create_directory(dir + "/folder.wav");
    ASSERT_EQ(::mkfifo((dir + "/fifo.wav").c_str(), 0600), 0);
    // With a reader, opening the FIFO would not block; it is refused all the same.
    int reader = ::open((dir + "/fifo.wav").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    struct Case {
        const char* Name;
        std::string Refusal;
    };
    const Case cases[] = {
        {"symlink.wav", "it would overwrite " + module},
        {"hardlink.wav", "it would overwrite " + module},
        {"fifo.wav", "not a regular file"},
        {"device.wav", "not a regular file"},
        {"folder.wav", "not a regular file"},
        {"missing/take.wav", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string refusal;
        ZSS_AudioSink* sink = ZSS_AudioOpenWav((dir + "/" + c.Name).c_str(), {44100, 2, 16}, 0, &refusal);
        EXPECT_EQ(sink, nullptr);
        ZSS_AudioClose(sink);
        EXPECT_EQ(refusal, c.Refusal);
    }
    ::close(reader);
    EXPECT_EQ(ReadFile(module), "the module's bytes");
    ZSS_AudioSink* fresh = ZSS_AudioOpenWav((dir + "/take.wav").c_str(), {44100, 2, 16});
    EXPECT_NE(fresh, nullptr);
    ZSS_AudioClose(fresh);
}

// Asked to keep what exists, each file sink only creates its file: a name already taken (a file,
// or a link to one) is refused with ZSS_AudioFileExists and left as it was, a free name is
// written, and a FIFO or device is refused as ever without being opened.
TEST(WavSink, KeepingExistingFilesOnlyCreates) {
    const std::string dir = AudioTestDirectory() + "/keep";
    std::filesystem::create_directories(dir);
    const ZSS_AudioFormat format{44100, 2, 16};
    using Open = ZSS_AudioSink* (*)(const std::string&, std::string&);
    struct Sink {
        const char* Kind;
        Open Opener;
    };
    const Sink sinks[] = {
        {"wav", [](const std::string& p, std::string& r) { return ZSS_AudioOpenWav(p.c_str(), {44100, 2, 16}, 0, &r, true); }},
        {"raw", [](const std::string& p, std::string& r) { return ZSS_AudioOpenRawFile(p.c_str(), {44100, 2, 16}, &r, true); }},
    };
    for (const Sink& sink : sinks) {
        SCOPED_TRACE(sink.Kind);
        const std::string taken = dir + "/taken." + sink.Kind, link = dir + "/link." + sink.Kind;
        const std::string fresh = dir + "/fresh." + sink.Kind, dangling = dir + "/dangling." + sink.Kind;
        std::ofstream(taken) << "kept bytes";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(taken, link);
        std::filesystem::remove(dangling);
        std::filesystem::create_symlink(dir + "/nowhere", dangling);
        std::filesystem::remove(fresh);
        for (const std::string& path : {taken, link, dangling}) {
            SCOPED_TRACE(path);
            std::string refusal;
            ZSS_AudioSink* opened = sink.Opener(path, refusal);
            EXPECT_EQ(opened, nullptr);
            ZSS_AudioClose(opened);
            EXPECT_EQ(refusal, ZSS_AudioFileExists);
        }
        EXPECT_EQ(ReadFile(taken), "kept bytes");
        EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere"));
        std::string refusal;
        ZSS_AudioSink* opened = sink.Opener(fresh, refusal);
        ASSERT_NE(opened, nullptr) << refusal;
        std::vector<char> frames = TestFrames(format, 100);
        EXPECT_TRUE(ZSS_AudioWrite(opened, frames.data(), 100));
        ZSS_AudioClose(opened);
        EXPECT_GE(std::filesystem::file_size(fresh), 400u);
    }
    std::string refusal;
    EXPECT_EQ(ZSS_AudioOpenWav("/dev/null", format, 0, &refusal, true), nullptr);
    EXPECT_EQ(refusal, "not a regular file");
}

// Records into ZSS_AUDIO's file under a 64 KiB file-size limit, then says what the sink took.
static void RecordPastTheLimit(const std::string& path) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &size);
    ::setenv("ZSS_AUDIO", path.c_str(), 1);
    machine::SelectMode(machine::ClockMode::Fast);  // unpaced
    const ZSS_AudioFormat format{44100, 2, 16};
    ZSS_AudioSink* sink = ZSS_AudioOpen(format);
    std::vector<char> block = TestFrames(format, 441);
    int taken = 0;
    for (int i = 0; i < 100; ++i) taken += ZSS_AudioWrite(sink, block.data(), 441);
    std::fprintf(stderr, "taken=%d failure=%s\n", taken, ZSS_AudioFailure(sink));
    ZSS_AudioClose(sink);
    std::exit(0);
}

// A write the system refuses (past the file-size limit here, as one on a full disk) fails the
// sink with the system's reason; a recording that ZSS_AUDIO names says so once on standard error.
TEST(WavSinkDeathTest, AFailedWriteIsReportedOnceWithItsReason) {
    std::string path = AudioTestDirectory() + "/limited.wav";
    // 37 blocks of 1764 bytes fit after the 44-byte header; the 38th does not.
    EXPECT_EXIT(RecordPastTheLimit(path), testing::ExitedWithCode(0),
                "^ZSS_AUDIO: writing .*/limited.wav failed: File too large; recording stopped.\n"
                "taken=37 failure=File too large\n$");
    // What was written before the limit is a whole WAV file.
    const WavFile file = ReadWavFile(path);
    ASSERT_TRUE(file.Opened);
    EXPECT_EQ(file.Frames, (64 * 1024 - 44) / 4);
    EXPECT_EQ(ReadRiffHeader(path).DataSize, static_cast<uint64_t>(file.Frames) * 4);
}

// Writes two seconds in one piece under a file-size limit of a little more than one, SIGXFSZ at
// its default action: the program dies in the middle of the write, as on a kill, with no close.
// The limit falls well past a tenth after the last multiple of the pieces that the stereo turn
// hands on (4096 frames).
static void DieInALargeWrite(const std::string& path) {
    std::signal(SIGXFSZ, SIG_DFL);
    constexpr rlim_t Limit = 44 + (10 * 4096 + 8000) * 4;
    const rlimit size{Limit, Limit};
    setrlimit(RLIMIT_FSIZE, &size);
    const ZSS_AudioFormat format{44100, 2, 16};
    ZSS_AudioSink* sink = ZSS_AudioOpenWav(path.c_str(), format);
    ZSS_AudioBoundHeaderLag(sink);
    std::vector<char> frames = TestFrames(format, 2 * 44100);
    ZSS_AudioWrite(sink, frames.data(), 2 * 44100);
    std::exit(0);
}

// However large a write, a recording's header on disk never counts more than a tenth of a second
// less than the file holds, so a program killed in the middle of one leaves that little unread.
TEST(WavSinkDeathTest, AKillInTheMiddleOfALargeWriteLeavesAtMostATenthUncounted) {
    std::string path = AudioTestDirectory() + "/killed.wav";
    EXPECT_EXIT(DieInALargeWrite(path), testing::KilledBySignal(SIGXFSZ), "");
    RiffHeader header = ReadRiffHeader(path);
    ASSERT_TRUE(header.Valid);
    const uint64_t held = (header.FileSize - header.DataOffset) / 4, counted = header.DataSize / 4;
    EXPECT_EQ(held, 10u * 4096 + 8000);
    EXPECT_LE(counted, held);
    EXPECT_LE(held - counted, 44100u / 10) << "the header counts " << counted << " of " << held << " frames";
}
