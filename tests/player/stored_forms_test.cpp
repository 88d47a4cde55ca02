// Songs stored in the forms older and other trackers write play like the plain song: the format
// versions before 0x0104, instruments of more than 16 samples, samples stored as ADPCM.
#include <algorithm>

#include "player_fixture.h"

using StoredForms = PlayerTest;

// An instrument of `count` short looping samples, sample k of height 4 * (k + 1); note n uses
// sample (n - 1) % count.
static XmInstrument ManySamples(unsigned count) {
    XmInstrument ins;
    ins.Name = "many";
    for (unsigned k = 0; k < count; ++k) {
        XmSample s;
        int32_t height = static_cast<int32_t>(4 * (k + 1) % 128);
        s.Values = {height, height, -height, -height};
        s.Loop = XmLoop::Forward;
        s.LoopLength = 4;
        s.Volume = static_cast<uint8_t>(k * 2);
        ins.Samples.push_back(s);
    }
    for (unsigned n = 0; n < 96; ++n) ins.KeyMap[n] = static_cast<uint8_t>(n % count);
    return ins;
}

TEST_F(StoredForms, EverySampleOfALargeInstrumentPlaysThroughTheKeyMap) {
    for (unsigned count : {17u, 32u}) {
        SCOPED_TRACE(count);
        XmSong song = PlainSong(1, 32);
        song.Tempo = 1;  // a row per tick
        song.Instruments = {ManySamples(count)};
        // Notes G#2 to D#5 (33..64): the samples in order, from the first to the last and round again.
        for (unsigned row = 0; row < 32; ++row) song.Patterns[0].At(row, 0) = {uint8_t(note::Gs2 + row), 1};
        Device->Calls.clear();
        Play(song);
        // Every sample went to the device, those beyond the record's 16 slots too.
        EXPECT_EQ(std::count(Device->Calls.begin(), Device->Calls.end(), "LoadSample"), count);
        const ZSS_Instrument* ins = Module->Instruments[0];
        for (unsigned row = 0; row < 32; ++row) {
            SCOPED_TRACE(row);
            Step();
            unsigned k = (32 + row) % count;
            ASSERT_EQ(Voice(0).Sample, ZSS_InstrumentSample(ins, k));
            EXPECT_TRUE(Voice(0).Flags & ZSS_VF_ACTIVE);
            EXPECT_EQ(Channel(0).Volume, k * 2);  // the sample's own default volume
            EXPECT_EQ(static_cast<int8_t>(Voice(0).Sample->Data[0]), static_cast<int8_t>(4 * (k + 1) % 128));
        }
        EndPlay();
    }
}

// A song whose last instrument has 17 samples with steps that ADPCM stores exactly.
static XmSong TwinSong(uint16_t version, bool adpcm) {
    XmSong song = PlainSong(2, 16);
    song.Version = version;
    song.Tempo = 2;
    song.Patterns.push_back(XmEmptyPattern(1, 2));  // one row: the 0x0102 row byte holds 0
    song.Orders = {0, 1, 0};
    XmInstrument many = ManySamples(17);
    for (XmSample& s : many.Samples) s.Adpcm = adpcm;
    song.Instruments.push_back(many);
    for (unsigned row = 0; row < 16; row += 2) {
        song.Patterns[0].At(row, 0) = {uint8_t(note::Ds3 + row), 2};
        song.Patterns[0].At(row + 1, 1) = {uint8_t(note::C4 + row), 1, vol::Empty, fx::SetVolume, uint8_t(row * 4)};
    }
    song.Patterns[1].At(0, 0) = {note::E1, 2};  // sample 16, past the slots
    return song;
}

struct HeardTick {
    uint32_t Period[2];
    uint8_t Volume[2];
    uint8_t Panning[2];
    std::vector<uint8_t> Data[2];
    bool operator==(const HeardTick&) const = default;
};

TEST_F(StoredForms, OlderVersionsAndAdpcmPlayLikeThePlainSong) {
    auto hear = [this](const XmSong& song) {
        std::vector<HeardTick> ticks;
        Play(song);
        for (int tick = 0; tick < 2 * 17; ++tick) {
            Step();
            HeardTick t;
            for (int c = 0; c < 2; ++c) {
                const ZSS_Voice& v = Voice(c);
                t.Period[c] = v.Period;
                t.Volume[c] = v.FinalVolume;
                t.Panning[c] = v.FinalPanning;
                if (v.Sample != nullptr) t.Data[c].assign(v.Sample->Data, v.Sample->Data + v.Sample->Length);
            }
            ticks.push_back(t);
        }
        EndPlay();
        return ticks;
    };
    std::vector<HeardTick> plain = hear(TwinSong(0x0104, false));
    ASSERT_FALSE(plain.back().Data[0].empty());
    EXPECT_EQ(plain.back().Data[0][0], 4 * 17);  // the 17th sample sounds on the last row
    const struct {
        uint16_t Version;
        bool Adpcm;
    } twins[] = {{0x0104, true}, {0x0103, false}, {0x0103, true}, {0x0102, false}, {0x0102, true}};
    for (const auto& twin : twins) {
        SCOPED_TRACE(testing::Message() << "version " << std::hex << twin.Version << (twin.Adpcm ? " ADPCM" : ""));
        EXPECT_TRUE(hear(TwinSong(twin.Version, twin.Adpcm)) == plain);
    }
}
