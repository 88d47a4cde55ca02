// The module's facts and the channels through the C interface: the tracker, instrument and
// sample names made printable, zss_probe against what zss_open_memory says, muting (a channel
// muted is silent, every channel muted is silence, a solo equals the mix of that channel) and
// each channel's level; and every new call's errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tests/library/library_fixture.h"

namespace {
const Output Stereo{44100, 2, 16};

XmSong NamedSong() {
    XmSong song = ShortSong();
    song.Tracker = "Tracker\x1b[31m  ";
    song.Instruments[0].Name = "lead\x07 \xc4\xcd  ";
    song.Instruments[0].Samples[0].Name = "square wave   ";
    XmInstrument second = song.Instruments[0];
    second.Name = "";
    second.Samples.push_back(second.Samples[0]);
    second.Samples[1].Name = std::string("cut\0after", 9);
    song.Instruments.push_back(second);
    return song;
}

std::vector<int16_t> Samples(const std::string& pcm) {
    std::vector<int16_t> values(pcm.size() / 2);
    std::memcpy(values.data(), pcm.data(), values.size() * 2);
    return values;
}
}  // namespace

TEST_F(LibraryApiTest, NamesArePrintableWithoutTrailingBlanks) {
    OpenSong(NamedSong());
    EXPECT_STREQ(zss_name(Song), "short song");
    EXPECT_STREQ(zss_tracker(Song), "Tracker?[31m");
    ASSERT_EQ(zss_instruments(Song), 2);
    EXPECT_STREQ(zss_instrument_name(Song, 1), "lead? ??");
    EXPECT_STREQ(zss_instrument_name(Song, 2), "");
    EXPECT_EQ(zss_samples(Song, 1), 1);
    EXPECT_EQ(zss_samples(Song, 2), 2);
    EXPECT_STREQ(zss_sample_name(Song, 1, 0), "square wave");
    EXPECT_STREQ(zss_sample_name(Song, 2, 1), "cut");
}

TEST_F(LibraryApiTest, ProbeGivesWhatAnOpenGivesFromTheHeader) {
    XmLayout layout;
    const std::vector<uint8_t> good = XmWrite(ShortSong(), &layout);
    XmSong wide = ShortSong();
    wide.Channels = 33;
    for (XmPattern& pattern : wide.Patterns) pattern = XmEmptyPattern(8, 33);
    XmSong none = ShortSong();
    none.Channels = 0;
    XmSong many = ShortSong();
    many.InstrumentCountField = 129;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int Code;
    };
    const std::string text = "not a module at all, just words";
    const std::vector<Case> cases = {
        {"a module", good, ZSS_OK},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), ZSS_ERROR_FORMAT},
        {"the mark alone", std::vector<uint8_t>(good.begin(), good.begin() + 17), ZSS_ERROR_DAMAGED},
        {"cut in the order table", std::vector<uint8_t>(good.begin(), good.begin() + 200), ZSS_ERROR_DAMAGED},
        {"33 channels", XmWrite(wide), ZSS_ERROR_UNSUPPORTED},
        {"no channels", XmWrite(none), ZSS_ERROR_DAMAGED},
        {"129 instruments", XmWrite(many), ZSS_ERROR_DAMAGED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(zss_probe(c.Bytes.data(), c.Bytes.size()), c.Code) << zss_last_error();
        zss_song song = 0;
        EXPECT_EQ(zss_open_memory(c.Bytes.data(), c.Bytes.size(), &song), c.Code);
        zss_close(song);
    }
    // Damage past the header is found by opening alone.
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(layout.PatternHeaders[0] + 5));
    EXPECT_EQ(zss_probe(cut.data(), cut.size()), ZSS_OK);
    EXPECT_EQ(zss_probe(nullptr, 0), ZSS_ERROR_FORMAT);
    EXPECT_EQ(zss_probe(nullptr, 10), ZSS_ERROR_ARGUMENT);
}

// Channel 0 alone plus channel 1 alone is the mix (where it does not clip); every channel muted
// is silence; unmuting brings the sound back.
TEST_F(LibraryApiTest, MutingAndSolosAddUpToTheMix) {
    const std::string path = WriteFile(Dir + "/short.xm", Image(ShortSong()));
    auto render = [&](uint32_t muted) {
        zss_song song = 0;
        EXPECT_EQ(zss_open_file(path.c_str(), &song), ZSS_OK);
        for (int c = 0; c < 2; ++c) EXPECT_EQ(zss_mute(song, c, (muted >> c) & 1), ZSS_OK);
        std::string pcm = RenderAll(song, Stereo, 1000, 10 * 44100);
        EXPECT_EQ(zss_close(song), ZSS_OK);
        return Samples(pcm);
    };
    const std::vector<int16_t> mix = render(0), first = render(2), second = render(1), none = render(3);
    ASSERT_EQ(first.size(), mix.size());
    ASSERT_EQ(none.size(), mix.size());
    bool heardBoth = false;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        ASSERT_LE(std::abs(first[i] + second[i] - mix[i]), 1) << i;
        ASSERT_EQ(none[i], 0) << i;
        heardBoth = heardBoth || (first[i] != 0 && second[i] != 0);
    }
    EXPECT_TRUE(heardBoth);

    // Muted half-way and unmuted again: silent only in between.
    OpenSong(ShortSong());
    const std::string start = RenderAll(Song, Stereo, 1000, 22050);
    for (int c = 0; c < 2; ++c) ASSERT_EQ(zss_mute(Song, c, 1), ZSS_OK);
    const std::vector<int16_t> quiet = Samples(RenderAll(Song, Stereo, 1000, 22050));
    for (int c = 0; c < 2; ++c) ASSERT_EQ(zss_mute(Song, c, 0), ZSS_OK);
    const std::vector<int16_t> rest = Samples(RenderAll(Song, Stereo, 1000, 10 * 44100));
    // From the next block on (the one in hand was mixed before), at most a block of 4096 frames.
    constexpr std::size_t Block = 2 * 4096;
    for (std::size_t i = Block; i < quiet.size(); ++i) ASSERT_EQ(quiet[i], 0) << i;
    // A muted channel plays on unheard: what follows is the mix at the same time.
    ASSERT_EQ(rest.size() + quiet.size() + start.size() / 2, mix.size());
    EXPECT_TRUE(std::equal(rest.begin() + Block, rest.end(), mix.end() - static_cast<long>(rest.size() - Block)));
}

// A channel's level is the peak it added to the last mixed block: none while it is silent or
// muted, the sample's peak at its volume while it plays, and a pair of channels at the same
// note and volume gives the same level.
TEST_F(LibraryApiTest, ChannelLevelsFollowWhatEachChannelPlayed) {
    XmSong song = HardLeftSong();
    song.Channels = 3;
    song.Patterns[0] = XmEmptyPattern(16, 3);
    song.Patterns[0].At(0, 0) = {49, 1, 0x10 + 64};  // full volume
    song.Patterns[0].At(0, 1) = {49, 1, 0x10 + 32};  // half volume
    OpenSong(song);
    EXPECT_EQ(zss_channel_level(Song, 0), 0.0f);  // nothing mixed yet
    RenderAll(Song, Stereo, 1000, 4410);
    const float full = zss_channel_level(Song, 0), half = zss_channel_level(Song, 1);
    EXPECT_GT(full, 0.0f);
    EXPECT_LE(full, 1.0f);
    EXPECT_NEAR(half, full / 2, 0.01);
    EXPECT_EQ(zss_channel_level(Song, 2), 0.0f);
    ASSERT_EQ(zss_mute(Song, 0, 1), ZSS_OK);
    RenderAll(Song, Stereo, 1000, 4410);
    EXPECT_EQ(zss_channel_level(Song, 0), 0.0f);
    EXPECT_NEAR(zss_channel_level(Song, 1), half, 1e-6);
}

// Every new call on a song that is not open, with a channel, instrument or sample out of range,
// and with values that cannot be: its code, a null name, and a message naming the call.
TEST_F(LibraryApiTest, TheNewCallsRefuseWhatTheyCannotDo) {
    OpenSong(NamedSong());
    const zss_song closed = Song + 1;
    struct Refusal {
        const char* Call;
        std::function<double()> Run;
        int Code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Refusal> refusals = {
        {"zss_duration", [&] { return zss_duration(closed); }, ZSS_ERROR_NOT_OPEN},
        {"zss_time", [&] { return zss_time(0); }, ZSS_ERROR_NOT_OPEN},
        {"zss_seek", [&] { return zss_seek(closed, 1.0); }, ZSS_ERROR_NOT_OPEN},
        {"zss_seek", [&] { return zss_seek(Song, -1.0); }, ZSS_ERROR_ARGUMENT},
        {"zss_seek", [&] { return zss_seek(Song, nan); }, ZSS_ERROR_ARGUMENT},
        {"zss_instruments", [&] { return zss_instruments(closed); }, ZSS_ERROR_NOT_OPEN},
        {"zss_samples", [&] { return zss_samples(closed, 1); }, ZSS_ERROR_NOT_OPEN},
        {"zss_samples", [&] { return zss_samples(Song, 0); }, ZSS_ERROR_ARGUMENT},
        {"zss_samples", [&] { return zss_samples(Song, 3); }, ZSS_ERROR_ARGUMENT},
        {"zss_mute", [&] { return zss_mute(closed, 0, 1); }, ZSS_ERROR_NOT_OPEN},
        {"zss_mute", [&] { return zss_mute(Song, 2, 1); }, ZSS_ERROR_ARGUMENT},
        {"zss_mute", [&] { return zss_mute(Song, -1, 1); }, ZSS_ERROR_ARGUMENT},
        {"zss_channel_level", [&] { return zss_channel_level(closed, 0); }, ZSS_ERROR_NOT_OPEN},
        {"zss_channel_level", [&] { return zss_channel_level(Song, 2); }, ZSS_ERROR_ARGUMENT},
        {"zss_channel_level", [&] { return zss_channel_level(Song, -1); }, ZSS_ERROR_ARGUMENT},
        {"zss_render_float", [&] { return zss_render_float(closed, nullptr, 0); }, ZSS_ERROR_NOT_OPEN},
        {"zss_render_float", [&] { return zss_render_float(Song, nullptr, 10); }, ZSS_ERROR_ARGUMENT},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.Call);
        EXPECT_EQ(r.Run(), r.Code);
        EXPECT_NE(std::string(zss_last_error()).find(r.Call), std::string::npos) << zss_last_error();
    }
    struct NullName {
        const char* Call;
        std::function<const char*()> Run;
    };
    const std::vector<NullName> names = {
        {"zss_tracker", [&] { return zss_tracker(closed); }},
        {"zss_instrument_name", [&] { return zss_instrument_name(closed, 1); }},
        {"zss_instrument_name", [&] { return zss_instrument_name(Song, 0); }},
        {"zss_instrument_name", [&] { return zss_instrument_name(Song, 3); }},
        {"zss_sample_name", [&] { return zss_sample_name(closed, 1, 0); }},
        {"zss_sample_name", [&] { return zss_sample_name(Song, 1, 1); }},
        {"zss_sample_name", [&] { return zss_sample_name(Song, 1, -1); }},
        {"zss_sample_name", [&] { return zss_sample_name(Song, 9, 0); }},
    };
    for (const NullName& n : names) {
        SCOPED_TRACE(n.Call);
        EXPECT_EQ(n.Run(), nullptr);
        EXPECT_NE(std::string(zss_last_error()).find(n.Call), std::string::npos) << zss_last_error();
    }
    // The song in hand is untouched by all of it.
    EXPECT_NEAR(zss_duration(Song), 1.92, 0.001);
}
