// zssplay on each card type in fast time, into WAV files: the format each card plays, the two
// zeroed halves before the music, the music itself against zssrender at the same rate, and no
// sanitizer report on the way.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/wav_file.h"

namespace {

// The program's exit code; `errors` is what it wrote on standard error.
int RunFor(std::vector<std::string> arguments, std::vector<std::string> settings, std::string* errors) {
    ChildCommand command;
    command.Arguments = std::move(arguments);
    command.Settings = std::move(settings);
    ProgramRun run = RunProgram(command);
    *errors = run.Err;
    return run.End.Code;
}

std::vector<double> Channel0(const WavFile& w) {
    std::vector<double> v;
    for (short point : w.Channel0()) v.push_back(point);
    return v;
}

std::size_t FirstSound(const std::vector<double>& v, std::size_t from) {
    for (std::size_t i = from; i < v.size(); ++i)
        if (std::fabs(v[i] - v[from]) > 300) return i;
    return v.size();
}

// The best normalised correlation of a window of `a` against `b` over a range of lags.
double BestCorrelation(const std::vector<double>& a, std::size_t aStart, const std::vector<double>& b,
                       std::size_t bStart, std::size_t window, int maxLag) {
    double best = -1;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        if (static_cast<long>(aStart) + lag < 0) continue;
        std::size_t s = static_cast<std::size_t>(static_cast<long>(aStart) + lag);
        if (s + window > a.size() || bStart + window > b.size()) break;
        double dot = 0, na = 0, nb = 0;
        for (std::size_t i = 0; i < window; ++i) {
            dot += a[s + i] * b[bStart + i];
            na += a[s + i] * a[s + i];
            nb += b[bStart + i] * b[bStart + i];
        }
        if (na > 0 && nb > 0) best = std::max(best, dot / std::sqrt(na * nb));
    }
    return best;
}

struct CardRun {
    const char* Hardware;
    int Rate, Channels, Format;
    uint32_t HalfFrames;
    const char* RenderFlags;
};

class BlasterProgramTest : public ::testing::TestWithParam<CardRun> {};

TEST_P(BlasterProgramTest, PlaysSixtySecondsIntoAWavFile) {
    const CardRun& c = GetParam();
    std::string base = testing::TempDir() + "blaster_" + c.Hardware + "_" + std::to_string(getpid());
    std::string played = base + ".wav", rendered = base + "_render.wav", errors;
    ASSERT_EQ(RunFor({ZSSPLAY_DOS, ZSS_DEMO_XM},
                  {"BLASTER=A220 I5 D1 H5", std::string("ZSS_HARDWARE=") + c.Hardware, "ZSS_CLOCK=fast",
                   "ZSS_AUDIO=" + played, "ZSS_KEYS=60:esc"},
                  &errors),
              0)
        << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;

    const WavFile wav = ReadWavFile(played);
    ASSERT_TRUE(wav.Opened);
    EXPECT_EQ(wav.Rate, c.Rate);
    EXPECT_EQ(wav.Channels, c.Channels);
    EXPECT_EQ(wav.Subtype, c.Format);
    // The key comes at 60 s of machine time, and loading takes none: the card has played for 60 s,
    // to within the half it was playing.
    EXPECT_NEAR(double(wav.Frames), 60.0 * c.Rate, c.HalfFrames);

    // The first two halves played are silence in every format (80h bytes in unsigned 8-bit).
    for (std::size_t i = 0; i < 2 * c.HalfFrames * static_cast<std::size_t>(c.Channels); ++i)
        ASSERT_EQ(wav.Points[i], 0) << i;

    std::vector<std::string> render = {ZSSRENDER, "-o", rendered, "--seconds", "20", "--rate", std::to_string(c.Rate)};
    for (const std::string& flag : Words(c.RenderFlags)) render.push_back(flag);
    render.push_back(ZSS_DEMO_XM);
    ASSERT_EQ(RunFor(render, {}, &errors), 0) << errors;
    const WavFile reference = ReadWavFile(rendered);
    ASSERT_TRUE(reference.Opened);
    std::vector<double> a = Channel0(wav), b = Channel0(reference);
    std::size_t aStart = FirstSound(a, 2 * c.HalfFrames), bStart = FirstSound(b, 0);
    ASSERT_LT(aStart, a.size());
    ASSERT_LT(bStart, b.size());
    // The card's blocks are rounded up to whole frames, so its music runs a little slower:
    // compare a short stretch a second in, allowing for the drift so far.
    const std::size_t window = static_cast<std::size_t>(c.Rate) / 4, into = static_cast<std::size_t>(c.Rate);
    EXPECT_GT(BestCorrelation(a, aStart + into, b, bStart + into, window, c.Rate / 50), 0.95);

    std::remove(played.c_str());
    std::remove(rendered.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cards, BlasterProgramTest,
                         ::testing::Values(CardRun{"sb16", 45454, 2, SF_FORMAT_PCM_16, 1824, ""},
                                           CardRun{"sbpro", 21739, 2, SF_FORMAT_PCM_U8, 872, "--8bit"},
                                           CardRun{"sb20", 21739, 1, SF_FORMAT_PCM_U8, 872, "--8bit --mono"}),
                         [](const auto& test) { return std::string(test.param.Hardware); });

}  // namespace
