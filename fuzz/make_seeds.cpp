// zssfuzzseeds: writes the seed corpora, one small module per feature of the format and player,
// a few key scripts and card settings.
//   zssfuzzseeds XMDIR KEYSDIR SETTINGSDIR
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/xmwriter/xm_writer.h"

// Builds a rising ramp from -top towards top. With 64 points of 8 bits, point 0 is -127, point 32
// is 32 * 254 / 64 - 127 = 0 and point 63 is 123. A loop covers the middle half.
static XmSample Saw(unsigned points, bool sixteen, XmLoop loop) {
    XmSample s;
    s.Sixteen = sixteen;
    int32_t top = sixteen ? 32767 : 127;
    for (unsigned i = 0; i < points; ++i) s.Values.push_back(static_cast<int32_t>(i * 2 * top / points) - top);
    unsigned bytes = sixteen ? 2 : 1;
    s.Loop = loop;
    if (loop != XmLoop::None) {
        // Loop bounds are in bytes, and dividing before multiplying keeps them on whole points: 19
        // points of 16 bits start at 4 * 2 = 8, where 19 * 2 / 4 would give the odd offset 9.
        s.LoopStart = points / 4 * bytes;
        s.LoopLength = points / 2 * bytes;
    }
    return s;
}

static XmInstrument Instrument(XmSample sample) {
    XmInstrument ins;
    ins.Name = "seed";
    ins.Samples.push_back(sample);
    return ins;
}

// Two channels, one short pattern: a note on row 0 and the cells a seed adds.
static XmSong Song(std::function<void(XmPattern&)> cells = {}) {
    XmSong song;
    song.Channels = 2;
    song.Orders = {0};
    XmPattern p = XmEmptyPattern(16, 2);
    p.At(0, 0) = XmCell{49, 1, 0, 0, 0};
    // Calling an empty std::function throws, hence the test. The seed's cells are added after the
    // note and may therefore replace it.
    if (cells) cells(p);
    song.Patterns.push_back(p);
    song.Instruments.push_back(Instrument(Saw(64, false, XmLoop::Forward)));
    return song;
}

// A pattern of one effect on every row of channel 0 after the note, with a spread of parameters.
static XmSong EffectSong(uint8_t effect, uint8_t first, uint8_t step) {
    return Song([=](XmPattern& p) {
        for (unsigned row = 1; row < p.Rows; ++row) {
            XmCell& c = p.At(row, 0);
            c.Effect = effect;
            // The cast wraps the parameter at 256: with first 0x11 and step 0x13, row 1 gets 0x24,
            // row 12 gets 0xF5 and row 13 wraps to 0x08.
            c.Parameter = static_cast<uint8_t>(first + row * step);
        }
    });
}

// Flag bits follow the XM format: 1 turns the envelope on, 2 enables sustain, 4 enables the loop.
// The sustain point, at tick 12, lies inside the loop from tick 4 to tick 30, so both can act on
// the same stretch.
static XmEnvelope Envelope(uint8_t flags) {
    XmEnvelope e;
    e.Points = {{0, 0}, {4, 64}, {12, 32}, {30, 48}, {60, 0}};
    e.Flags = flags;
    e.SustainPoint = 2;
    e.LoopStartPoint = 1;
    e.LoopEndPoint = 3;
    return e;
}

// Each emplace_back copies the song, so a block can go on changing `s` for its next seed without
// touching those already stored. Later seeds of a block inherit whatever is not replaced:
// "autovibrato" keeps the envelopes and the key-off.
static std::vector<std::pair<std::string, XmSong>> XmSeeds() {
    std::vector<std::pair<std::string, XmSong>> seeds;
    seeds.emplace_back("note", Song());
    seeds.emplace_back("empty-song", XmSong{});
    {
        XmSong s = Song();
        s.Instruments[0] = Instrument(Saw(96, false, XmLoop::PingPong));
        seeds.emplace_back("pingpong", s);
        s.Instruments[0] = Instrument(Saw(96, true, XmLoop::PingPong));
        seeds.emplace_back("pingpong16", s);
        s.Instruments[0] = Instrument(Saw(128, true, XmLoop::Forward));
        seeds.emplace_back("sample16", s);
        s.Instruments[0] = Instrument(Saw(40, false, XmLoop::None));
        seeds.emplace_back("oneshot", s);
    }
    {
        XmSong s = Song([](XmPattern& p) { p.At(8, 0).Note = note::KeyOff; });
        s.Instruments[0].VolumeEnvelope = Envelope(1 | 2 | 4);
        s.Instruments[0].PanningEnvelope = Envelope(1 | 4);
        s.Instruments[0].Fadeout = 4000;
        seeds.emplace_back("envelopes-keyoff", s);
        s.Instruments[0].VibratoType = 1;
        s.Instruments[0].VibratoSweep = 8;
        s.Instruments[0].VibratoDepth = 15;
        s.Instruments[0].VibratoRate = 40;
        seeds.emplace_back("autovibrato", s);
    }
    {
        XmSong s = Song([](XmPattern& p) {
            p.At(2, 0) = XmCell{25, 1, 0, 0, 0};
            p.At(4, 0) = XmCell{73, 1, 0, 0, 0};
        });
        XmInstrument ins = Instrument(Saw(32, false, XmLoop::Forward));
        ins.Samples.push_back(Saw(48, true, XmLoop::PingPong));
        ins.Samples.push_back(Saw(16, false, XmLoop::None));
        // Thirds of the keyboard go to samples 0, 1 and 2. Notes count from 1 and keys from 0, so
        // note 49 on row 0 is key 48 and plays sample 1, note 25 plays sample 0 and note 73 plays
        // sample 2.
        for (unsigned k = 0; k < 96; ++k) ins.KeyMap[k] = static_cast<uint8_t>(k / 32);
        s.Instruments[0] = ins;
        seeds.emplace_back("keymap-samples", s);
    }
    {
        // An instrument of 32 samples, notes reaching the last ones; two of them stored as ADPCM.
        XmSong s = Song([](XmPattern& p) {
            p.At(2, 0) = XmCell{32, 1, 0, 0, 0};
            p.At(4, 1) = XmCell{17, 1, 0, 0, 0};
        });
        XmInstrument ins = Instrument(Saw(32, false, XmLoop::Forward));
        for (unsigned k = 1; k < 32; ++k)
            ins.Samples.push_back(Saw(16 + k, k % 3 == 0, k % 2 ? XmLoop::PingPong : XmLoop::None));
        // These are the two samples that the notes reach: 49 and 17 map to keys 48 and 16, both
        // sample 16, and note 32 maps to key 31, sample 31.
        ins.Samples[16].Adpcm = true;
        ins.Samples[31].Adpcm = true;
        for (unsigned k = 0; k < 96; ++k) ins.KeyMap[k] = static_cast<uint8_t>(k % 32);
        s.Instruments[0] = ins;
        seeds.emplace_back("samples32-adpcm", s);
        // The layouts of the older format versions.
        s.Version = 0x0103;
        seeds.emplace_back("version-0103", s);
        s.Version = 0x0102;
        seeds.emplace_back("version-0102", s);
    }
    // Main effects 0..F and the extended ones, then the later letters (G..X as 16..33).
    for (uint8_t e = 0; e <= 15; ++e) {
        // Effect 14 takes its sub-effect from the parameter's high digit, so the next loop gives
        // each one a seed of its own.
        if (e == 14) continue;
        seeds.emplace_back("effect-" + std::to_string(e), EffectSong(e, 0x11, 0x13));
    }
    // Fifteen rows at step 1 never carry into the high digit: for x = 3 the parameters run from
    // 0x31 to 0x3F, all the same sub-effect.
    for (uint8_t x = 0; x < 16; ++x) seeds.emplace_back("effect-E" + std::to_string(x), EffectSong(14, x << 4, 1));
    for (uint8_t e : {16, 17, 20, 21, 25, 27, 29, 33})
        seeds.emplace_back("effect-" + std::to_string(e), EffectSong(e, 0x21, 0x11));
    // The volume column: set volume, slides, fine slides, vibrato, panning, tone portamento.
    seeds.emplace_back("volume-column", Song([](XmPattern& p) {
                           // Steps of 15 move the high digit up and the low digit down by one each
                           // row, 0x1F, 0x2E, 0x3D and so on to 0xF1, so every command digit from
                           // 1 to F occurs once.
                           for (unsigned row = 1; row < p.Rows; ++row)
                               p.At(row, 0).Volume = static_cast<uint8_t>(0x10 + row * 15);
                       }));
    {
        XmSong s = Song([](XmPattern& p) {
            // Jumps to order 1, the second pattern, whose last row jumps back to order 0, so the
            // song cycles between the two.
            p.At(3, 1) = XmCell{60, 1, 0x40, 0x0B, 1};
            p.At(5, 0).Effect = 0x0D;
            p.At(5, 0).Parameter = 0x02;
        });
        s.Orders = {0, 1, 0};
        XmPattern second = XmEmptyPattern(8, 2);
        // Effect F sets ticks per row below 0x20 and beats per minute from there up: 0x1F gives 31
        // ticks, and 0xFF on the next row gives 255 beats.
        second.At(0, 0) = XmCell{40, 1, 0, 0x0F, 0x1F};
        second.At(1, 1) = XmCell{0, 0, 0, 0x0F, 0xFF};
        second.At(7, 0) = XmCell{0, 0, 0, 0x0B, 0};
        s.Patterns.push_back(second);
        s.RestartPosition = 1;
        seeds.emplace_back("orders-jumps-tempo", s);
    }
    {
        XmSong s = Song();
        s.Channels = 32;
        XmPattern p = XmEmptyPattern(4, 32);
        // The products stay in range over all 32 channels: the last one gets note 94, below the
        // key-off value 97, and panning 248.
        for (unsigned c = 0; c < 32; ++c) p.At(0, c) = XmCell{static_cast<uint8_t>(1 + c * 3), 1, 0, 0x08, uint8_t(c * 8)};
        s.Patterns[0] = p;
        seeds.emplace_back("channels32", s);
        s.Patterns[0].Unpacked = true;
        seeds.emplace_back("unpacked", s);
    }
    {
        XmSong s = Song();
        XmPattern empty = XmEmptyPattern(64, 0);
        empty.StoreEmptyAsSizeZero = true;
        s.Patterns.push_back(empty);
        // The empty pattern comes first, so play starts on the one stored without cell data.
        s.Orders = {1, 0};
        s.Flags = 0;  // Amiga frequency table
        s.Tempo = 1;
        s.Bpm = 255;
        seeds.emplace_back("empty-pattern-amiga-fast", s);
        s.Tempo = 31;
        // The slow extreme: a tick lasts 2.5 / 32 s, about 78 ms, and a row of 31 ticks about 2.4
        // s, so eight seconds of play reach only the first few rows.
        s.Bpm = 32;
        seeds.emplace_back("slow", s);
    }
    return seeds;
}

// One script lists its times backwards, two of them a nanosecond apart, to exercise the ordering.
// Taken as seconds, the longest time is just under 10^19 ns, which fits an unsigned 64-bit count
// but not a signed one.
static const char* const KeySeeds[] = {
    "2:+ 2.5:right 10:esc", "0:a", "1.000000001:up 1:down 0.5:left", "3:esc", "", "9999999999.999999999:x",
};

static bool WriteFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    // The close comes first in the test so that it happens even after a short write; it also
    // flushes, so a full disk may show up only here.
    return std::fclose(f) == 0 && ok;
}

// Hardware lists, BLASTER letters and ULTRASND number lists share one corpus because the settings
// target hands every text to all three parsers.
static const char* const SettingSeeds[] = {
    "sb16,gus", "dsp=4.13,gus=512/9", "sbpro,none,gus=1024", "A220 I5 D1 H5 T6", "a240 i10 d3", "240,1,1,5,5", "$220,7,7,11,11",
};

static bool WriteSeeds(const std::string& dir, const char* name, const char* const* texts, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::string text = texts[i];
        if (!WriteFile(dir + "/" + name + std::to_string(i), text.data(), text.size())) {
            std::perror(dir.c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zssfuzzseeds XMDIR KEYSDIR SETTINGSDIR\n");
        return 2;
    }
    // The first failed write ends the program with status 1 and leaves the files already written
    // in place. The directories must exist, since opening a file does not create them.
    for (const auto& [name, song] : XmSeeds()) {
        std::vector<uint8_t> image = XmWrite(song);
        if (!WriteFile(std::string(argv[1]) + "/" + name + ".xm", image.data(), image.size())) {
            std::perror(argv[1]);
            return 1;
        }
    }
    if (!WriteSeeds(argv[2], "script", KeySeeds, std::size(KeySeeds))) return 1;
    if (!WriteSeeds(argv[3], "setting", SettingSeeds, std::size(SettingSeeds))) return 1;
    return 0;
}
