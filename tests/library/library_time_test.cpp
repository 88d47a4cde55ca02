// Time in the C interface: zss_duration is the length of a render without looping, zss_seek
// continues with the very frames a whole render has there (sample positions, envelopes, ticks),
// and zss_time follows both; on fixtures and on every real module, under both rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/library/library_fixture.h"

namespace fs = std::filesystem;

namespace {
const Output Stereo{44100, 2, 16};

std::vector<std::string> RealModules() {
    std::vector<std::string> modules;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") modules.push_back(entry.path().string());
    std::sort(modules.begin(), modules.end());
    return modules;
}

// A song that plays a long looping note with a volume envelope and auto-vibrato across a
// pattern break and a speed change, so that a seek must carry positions, envelopes and ticks.
XmSong MovingSong() {
    XmSong song;
    song.Name = "moving";
    song.Channels = 3;
    song.Orders = {0, 1, 0};
    XmInstrument instrument = XmSquareInstrument(64, 64, 37);
    instrument.VolumeEnvelope.Points = {{0, 64}, {40, 16}, {80, 48}, {200, 8}};
    instrument.VolumeEnvelope.Flags = 1;
    instrument.VibratoDepth = 8;
    instrument.VibratoRate = 20;
    instrument.VibratoSweep = 30;
    song.Instruments.push_back(instrument);
    XmPattern first = XmEmptyPattern(32, 3);
    first.At(0, 0) = {49, 1};
    first.At(4, 1) = {61, 1, 0x30};
    first.At(9, 2) = {56, 1, 0, 0x04, 0x48};  // vibrato
    first.At(16, 0) = {0, 0, 0, 0x0F, 3};     // speed 3
    first.At(20, 1) = {0, 0, 0, 0x0A, 0x02};  // volume slide
    song.Patterns.push_back(first);
    XmPattern second = XmEmptyPattern(16, 3);
    second.At(0, 2) = {37, 1};
    second.At(6, 0) = {0, 0, 0, 0x0F, 140};  // 140 BPM
    second.At(11, 1) = {0, 0, 0, 0x0D, 4};   // break to row 4 of the next order
    song.Patterns.push_back(second);
    return song;
}

struct Whole {
    std::string Pcm;
    double Duration = 0;
};

Whole RenderWhole(const std::string& path, int rules) {
    Whole whole;
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK) << zss_last_error();
    EXPECT_EQ(zss_set_rules(song, rules), ZSS_OK);
    whole.Duration = zss_duration(song);
    whole.Pcm = RenderAll(song, Stereo, 4096, 600 * 44100);
    EXPECT_EQ(zss_close(song), ZSS_OK);
    return whole;
}

std::size_t Frames(const std::string& pcm) { return pcm.size() / 4; }

// Opens, seeks to `seconds` and renders `frames` frames, checking the position against a
// song that rendered its way there.
std::string AfterSeek(const std::string& path, int rules, double seconds, std::size_t frames) {
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
    EXPECT_EQ(zss_set_rules(song, rules), ZSS_OK);
    EXPECT_EQ(zss_seek(song, seconds), ZSS_OK) << zss_last_error();
    const std::size_t at = static_cast<std::size_t>(std::llround(seconds * 44100));
    EXPECT_DOUBLE_EQ(zss_time(song), static_cast<double>(at) / 44100);
    std::string pcm = RenderAll(song, Stereo, 1000, frames);
    EXPECT_DOUBLE_EQ(zss_time(song), static_cast<double>(at + Frames(pcm)) / 44100);
    // The position after the stretch is the one a render from the start reaches.
    int order = 0, pattern = 0, row = 0;
    EXPECT_EQ(zss_position(song, &order, &pattern, &row), ZSS_OK);
    zss_song walked = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &walked), ZSS_OK);
    EXPECT_EQ(zss_set_rules(walked, rules), ZSS_OK);
    RenderAll(walked, Stereo, 4096, at + Frames(pcm));
    int wOrder = 0, wPattern = 0, wRow = 0;
    EXPECT_EQ(zss_position(walked, &wOrder, &wPattern, &wRow), ZSS_OK);
    EXPECT_EQ(order, wOrder);
    EXPECT_EQ(pattern, wPattern);
    EXPECT_EQ(row, wRow);
    EXPECT_EQ(zss_close(walked), ZSS_OK);
    EXPECT_EQ(zss_close(song), ZSS_OK);
    return pcm;
}

// The song's duration, and three seeks into it, against one whole render.
void CheckModule(const std::string& path, int rules) {
    SCOPED_TRACE(path + (rules == ZSS_RULES_FT2 ? " (ft2)" : " (system)"));
    const Whole whole = RenderWhole(path, rules);
    const double length = static_cast<double>(Frames(whole.Pcm)) / 44100;
    EXPECT_NEAR(whole.Duration, length, 0.001);
    for (double part : {0.2, 0.5, 0.8}) {
        const double seconds = std::floor(length * part * 1000) / 1000;
        const std::size_t at = static_cast<std::size_t>(std::llround(seconds * 44100));
        const std::size_t frames = std::min<std::size_t>(2 * 44100, Frames(whole.Pcm) - at);
        const std::string pcm = AfterSeek(path, rules, seconds, frames);
        ASSERT_EQ(Frames(pcm), frames) << "at " << seconds << " s";
        // The same two seconds as the whole render, to the byte.
        EXPECT_TRUE(pcm == whole.Pcm.substr(at * 4, frames * 4)) << "at " << seconds << " s";
    }
}
}  // namespace

TEST_F(LibraryApiTest, DurationAndSeeksMatchAWholeRenderOnAFixture) {
    const std::string path = WriteFile(Dir + "/moving.xm", Image(MovingSong()));
    for (int rules : {ZSS_RULES_SYSTEM, ZSS_RULES_FT2}) CheckModule(path, rules);
}

TEST_F(LibraryApiTest, DurationAndSeeksMatchAWholeRenderOnEveryRealModule) {
    const std::vector<std::string> modules = RealModules();
    if (modules.empty()) GTEST_SKIP() << "no real modules in " ZSS_XM_FOLDER;
    for (const std::string& path : modules)
        for (int rules : {ZSS_RULES_SYSTEM, ZSS_RULES_FT2}) CheckModule(path, rules);
}

// The duration follows the output's rate and the rules, and a render without looping lasts it.
TEST_F(LibraryApiTest, DurationFollowsTheRateAndStaysAfterRendering) {
    OpenSong(ShortSong());
    EXPECT_NEAR(zss_duration(Song), 1.92, 0.001);
    ASSERT_EQ(zss_set_output(Song, 22050, 1, 8), ZSS_OK);
    const double duration = zss_duration(Song);
    const std::string pcm = RenderAll(Song, {22050, 1, 8}, 777, 60 * 22050);
    EXPECT_DOUBLE_EQ(duration, static_cast<double>(pcm.size()) / 22050);
    EXPECT_DOUBLE_EQ(zss_duration(Song), duration);
    EXPECT_DOUBLE_EQ(zss_time(Song), duration);
}

// Past the end: a song that does not loop stands at its end; looping on from there gives what a
// looping render gives after one pass. Backwards works as well as forwards.
TEST_F(LibraryApiTest, SeekingPastTheEndAndBackwards) {
    OpenSong(ShortSong());
    const double duration = zss_duration(Song);
    ASSERT_EQ(zss_seek(Song, 1000.0), ZSS_OK);
    EXPECT_DOUBLE_EQ(zss_time(Song), duration);
    std::vector<int16_t> buffer(2 * 100);
    EXPECT_EQ(zss_render(Song, buffer.data(), 100), 0);

    ASSERT_EQ(zss_set_loop(Song, 1), ZSS_OK);
    const std::string after = RenderAll(Song, Stereo, 500, 44100);
    zss_song looping = 0;
    ASSERT_EQ(zss_open_file((Dir + "/song.xm").c_str(), &looping), ZSS_OK);
    ASSERT_EQ(zss_set_loop(looping, 1), ZSS_OK);
    const std::string whole = RenderAll(looping, Stereo, 4096, static_cast<std::size_t>(std::llround(duration * 44100)) + 44100);
    EXPECT_TRUE(after == whole.substr(whole.size() - after.size()));

    // Back to the start: the first second again.
    ASSERT_EQ(zss_seek(Song, 0.0), ZSS_OK);
    EXPECT_EQ(zss_time(Song), 0.0);
    EXPECT_TRUE(RenderAll(Song, Stereo, 300, 44100) == whole.substr(0, 44100 * 4));
    EXPECT_EQ(zss_close(looping), ZSS_OK);
}

TEST_F(LibraryApiTest, TimeCountsRenderedFramesAndAJumpLeavesIt) {
    OpenSong(ShortSong());
    EXPECT_EQ(zss_time(Song), 0.0);
    RenderAll(Song, Stereo, 1000, 4410);
    EXPECT_DOUBLE_EQ(zss_time(Song), 0.1);
    ASSERT_EQ(zss_jump(Song, 1), ZSS_OK);
    EXPECT_DOUBLE_EQ(zss_time(Song), 0.1);
}

namespace {
std::vector<float> RenderFloats(zss_song song, std::size_t chunk, std::size_t limit) {
    std::vector<float> all;
    std::vector<float> buffer(chunk * 2);
    while (all.size() < limit * 2) {
        const std::size_t left = limit - all.size() / 2;
        const long n = zss_render_float(song, buffer.data(), left < chunk ? left : chunk);
        EXPECT_GE(n, 0) << zss_last_error();
        if (n <= 0) break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + n * 2);
    }
    return all;
}

struct Quality {
    const char* Name;
    int Interpolation;
    int Ramping;
    bool Floats;
};

zss_song OpenWith(const std::string& path, int rules, const Quality& q) {
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK) << zss_last_error();
    EXPECT_EQ(zss_set_rules(song, rules), ZSS_OK);
    EXPECT_EQ(zss_set_interpolation(song, q.Interpolation), ZSS_OK);
    EXPECT_EQ(zss_set_ramping(song, q.Ramping), ZSS_OK);
    return song;
}

// The frames of a song, in floats or 16 bits (as floats), from where it stands.
std::vector<float> Stretch(zss_song song, bool floats, std::size_t frames) {
    if (floats) return RenderFloats(song, 1000, frames);
    const std::string pcm = RenderAll(song, Stereo, 1000, frames);
    std::vector<float> out(pcm.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        int16_t word;
        std::memcpy(&word, pcm.data() + 2 * i, 2);
        out[i] = word;
    }
    return out;
}
}  // namespace

// With interpolation, ramping or float frames a seek leaves the quality path's voices (their
// readers' loops, the loop overshoot their kernels carry, ramps, fades and tails) as a whole
// render with the same settings has them: what follows is the same to the sample.
TEST_F(LibraryApiTest, SeeksOnTheQualityPathMatchAWholeRender) {
    const std::string path = WriteFile(Dir + "/moving.xm", Image(MovingSong()));
    const Quality cases[] = {{"cubic", ZSS_INTERPOLATION_CUBIC, 0, false},
                             {"sinc and ramping", ZSS_INTERPOLATION_SINC, 1, false},
                             {"floats", ZSS_INTERPOLATION_NEAREST, 0, true},
                             {"linear, ramping, floats", ZSS_INTERPOLATION_LINEAR, 1, true}};
    for (const Quality& q : cases)
        for (int rules : {ZSS_RULES_SYSTEM, ZSS_RULES_FT2}) {
            SCOPED_TRACE(std::string(q.Name) + (rules == ZSS_RULES_FT2 ? " (ft2)" : " (system)"));
            zss_song whole = OpenWith(path, rules, q);
            const std::vector<float> all = Stretch(whole, q.Floats, 600 * 44100);
            EXPECT_EQ(zss_close(whole), ZSS_OK);
            const std::size_t length = all.size() / 2;
            ASSERT_GT(length, 44100u);
            // Every base block over a tick and more, at three places: some targets start the
            // block that follows a tick, where nothing mixed before them hides a ramp.
            for (std::size_t tenths : {2u, 5u, 8u})
                for (std::size_t at = length * tenths / 10 / 44 * 44, last = at + 44 * 24; at < last; at += 44) {
                    const std::size_t frames = std::min<std::size_t>(4410, length - at);
                    zss_song song = OpenWith(path, rules, q);
                    ASSERT_EQ(zss_seek(song, static_cast<double>(at) / 44100), ZSS_OK) << zss_last_error();
                    const std::vector<float> after = Stretch(song, q.Floats, frames);
                    EXPECT_EQ(zss_close(song), ZSS_OK);
                    ASSERT_EQ(after.size(), 2 * frames) << "at frame " << at;
                    std::size_t differ = 0;
                    for (std::size_t i = 0; i < after.size(); ++i) differ += after[i] != all[2 * at + i];
                    ASSERT_EQ(differ, 0u) << "at frame " << at;
                }
        }
}

// A seek leaves the choice of frames open: float frames after it continue from the seek's time,
// 16-bit ones too; once a render or jump has run, floats are refused.
TEST_F(LibraryApiTest, SeekAndFloatFramesInEveryOrder) {
    OpenSong(ShortSong());
    const std::string path = Dir + "/song.xm";
    zss_song reference = 0;
    ASSERT_EQ(zss_open_file(path.c_str(), &reference), ZSS_OK);
    const std::vector<float> floats = RenderFloats(reference, 4096, 60 * 44100);
    EXPECT_EQ(zss_close(reference), ZSS_OK);
    ASSERT_EQ(zss_open_file(path.c_str(), &reference), ZSS_OK);
    const std::string pcm = RenderAll(reference, Stereo, 4096, 60 * 44100);
    EXPECT_EQ(zss_close(reference), ZSS_OK);

    enum Step { Seek, Render, RenderFloat, Jump };
    struct Case {
        const char* Name;
        std::vector<Step> Steps;
        bool FloatsRefused;  // the last step, a zss_render_float, fails
    };
    const Case cases[] = {{"seek, float", {Seek, RenderFloat}, false},
                          {"seek, seek, float", {Seek, Seek, RenderFloat}, false},
                          {"seek, 16-bit", {Seek, Render}, false},
                          {"float, seek, float", {RenderFloat, Seek, RenderFloat}, false},
                          {"seek, float, seek, 16-bit", {Seek, RenderFloat, Seek, Render}, false},
                          {"16-bit, seek, float", {Render, Seek, RenderFloat}, true},
                          {"jump, seek, float", {Jump, Seek, RenderFloat}, true}};
    constexpr std::size_t At = 44100 / 2, Frames = 44100 / 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        zss_song song = 0;
        ASSERT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
        for (std::size_t i = 0; i < c.Steps.size(); ++i) {
            const bool last = i + 1 == c.Steps.size();
            switch (c.Steps[i]) {
                case Seek:
                    ASSERT_EQ(zss_seek(song, static_cast<double>(At) / 44100), ZSS_OK) << zss_last_error();
                    break;
                case Jump:
                    ASSERT_EQ(zss_jump(song, 0), ZSS_OK);
                    break;
                case Render:
                    if (!last) {
                        RenderAll(song, Stereo, 1000, 1000);
                        break;
                    }
                    EXPECT_TRUE(RenderAll(song, Stereo, 1000, Frames) == pcm.substr(At * 4, Frames * 4));
                    break;
                case RenderFloat: {
                    if (!last) {
                        RenderFloats(song, 1000, 1000);
                        break;
                    }
                    std::vector<float> buffer(2 * Frames);
                    const long got = zss_render_float(song, buffer.data(), Frames);
                    if (c.FloatsRefused) {
                        EXPECT_EQ(got, ZSS_ERROR_STATE);
                        break;
                    }
                    ASSERT_EQ(got, static_cast<long>(Frames)) << zss_last_error();
                    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), floats.begin() + 2 * At));
                    EXPECT_DOUBLE_EQ(zss_time(song), static_cast<double>(At + Frames) / 44100);
                    break;
                }
            }
        }
        EXPECT_EQ(zss_close(song), ZSS_OK);
    }
}

namespace {
// Envelopes that a seek's pass walks many ticks at once: a volume envelope whose loop ends on
// its sustain point, a panning envelope with a sustain point, key offs before and after the
// sustain is reached, an envelope position (Lxx), a note without instrument number and a
// fade-out.
XmSong EnvelopeSong() {
    XmSong song;
    song.Name = "envelopes";
    song.Channels = 2;
    song.Orders = {0};
    XmInstrument instrument = XmSquareInstrument(64, 64, 37);
    instrument.VolumeEnvelope.Points = {{0, 10}, {6, 64}, {14, 20}, {30, 50}, {60, 0}};
    instrument.VolumeEnvelope.Flags = 1 | 2 | 4;
    instrument.VolumeEnvelope.SustainPoint = 2;
    instrument.VolumeEnvelope.LoopStartPoint = 1;
    instrument.VolumeEnvelope.LoopEndPoint = 2;
    instrument.PanningEnvelope.Points = {{0, 0}, {10, 64}, {25, 32}, {40, 10}};
    instrument.PanningEnvelope.Flags = 1 | 2;
    instrument.PanningEnvelope.SustainPoint = 1;
    instrument.Fadeout = 800;
    song.Instruments.push_back(instrument);
    XmPattern pattern = XmEmptyPattern(48, 2);
    pattern.At(0, 0) = {49, 1};
    pattern.At(0, 1) = {61, 1};
    pattern.At(1, 1) = {97};  // released before the panning's sustain point
    pattern.At(10, 0) = {97};
    pattern.At(16, 0) = {52};  // no instrument number
    pattern.At(20, 1) = {56, 1, vol::Empty, 0x15, 20};  // envelope position 20
    pattern.At(30, 0) = {49, 1};
    pattern.At(40, 0) = {97};
    pattern.At(40, 1) = {97};
    song.Patterns.push_back(pattern);
    return song;
}
}  // namespace

TEST_F(LibraryApiTest, SeeksEveryTwentyMillisecondsThroughEnvelopesMatchAWholeRender) {
    const std::string path = WriteFile(Dir + "/envelopes.xm", Image(EnvelopeSong()));
    for (int rules : {ZSS_RULES_SYSTEM, ZSS_RULES_FT2}) {
        SCOPED_TRACE(rules == ZSS_RULES_FT2 ? "ft2" : "system");
        const Whole whole = RenderWhole(path, rules);
        const std::size_t length = Frames(whole.Pcm);
        ASSERT_GT(length, 4 * 44100u);
        zss_song song = 0;
        ASSERT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
        ASSERT_EQ(zss_set_rules(song, rules), ZSS_OK);
        for (std::size_t at = 0; at < length; at += 882) {
            ASSERT_EQ(zss_seek(song, static_cast<double>(at) / 44100), ZSS_OK);
            const std::size_t frames = std::min<std::size_t>(4410, length - at);
            ASSERT_TRUE(RenderAll(song, Stereo, 1000, frames) == whole.Pcm.substr(at * 4, frames * 4)) << "at frame " << at;
        }
        EXPECT_EQ(zss_close(song), ZSS_OK);
    }
}
