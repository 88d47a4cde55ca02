// Damaged files: cut short anywhere or with broken header fields, every variant loads or is
// refused, and what loads keeps within the file and its tables.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/engine.h"
#include "module_checks.h"
#include "module_fixtures.h"

namespace fs = std::filesystem;

class DamagedFile : public ModuleTest {
public:
    // Loads or refuses; a refusal leaves the reference cleared and says why, a load passes the
    // checks within twice the file size (ADPCM stores two points a byte; empty patterns made for
    // the file aside).
    void Try(const std::vector<uint8_t>& image) {
        bool loaded = Load(image);
        ASSERT_EQ(loaded, Module != nullptr);
        EXPECT_EQ(loaded, ZSS_Loaders().Failure.Empty());
        if (!loaded) return;
        std::size_t held = CheckTrustworthy(Module);
        std::size_t emptyPatterns = (Module->PatternCount + 1u) * 256u * Module->ChannelCount;
        EXPECT_LE(held, 2 * image.size() + emptyPatterns);
        ZSS_FreeModule(Module);
    }
};

// Structure boundaries of an XM image, found by walking it the way a reader of the format would:
// before version 0x0104 the instrument and sample headers come first and all sample data last.
static std::vector<std::size_t> Boundaries(const std::vector<uint8_t>& f) {
    auto u8 = [&](std::size_t o) -> std::size_t { return o < f.size() ? f[o] : 0; };
    auto u16 = [&](std::size_t o) -> std::size_t { return u8(o) | u8(o + 1) << 8; };
    auto u32 = [&](std::size_t o) -> std::size_t { return u16(o) | u16(o + 2) << 16; };
    const std::size_t version = u16(58);
    std::vector<std::size_t> b = {0, 17, 58, 60, 64, 80, 336};
    std::size_t p = 60 + u32(60);
    std::size_t data = 0;  // bytes of sample data stored since the last data were walked
    auto patterns = [&] {
        for (std::size_t i = 0, n = u16(70); i < n && p < f.size(); ++i) {
            std::size_t size = version == 0x0102 ? u16(p + 6) : u16(p + 7);
            b.insert(b.end(), {p, p + 5, p + 6, p + 7, p + 9});
            p += u32(p) + size;
        }
    };
    auto sampleData = [&] {
        b.push_back(p);
        p += data;
        data = 0;
    };
    if (version >= 0x0104) patterns();
    for (std::size_t i = 0, n = u16(72); i < n && p < f.size(); ++i) {
        std::size_t samples = u16(p + 27);
        b.insert(b.end(), {p, p + 27, p + 33, p + 225, p + 241});
        p += u32(p);
        for (std::size_t s = 0; s < samples && p < f.size(); ++s, p += 40) {
            b.insert(b.end(), {p, p + 4, p + 14, p + 17, p + 18});
            bool adpcm = u8(p + 17) == 0xAD && !(u8(p + 14) & 0x10);
            data += adpcm ? 16 + (u32(p) + 1) / 2 : u32(p);
        }
        if (version >= 0x0104) sampleData();
    }
    if (version < 0x0104) {
        patterns();
        sampleData();
    }
    b.push_back(p);
    std::vector<std::size_t> around;
    for (std::size_t x : b)
        for (std::size_t d : {x - 1, x, x + 1})
            if (d <= f.size()) around.push_back(d);
    return around;
}

// The small song, and in every format version the one with each form of storing that the
// versions differ in.
static std::vector<std::pair<std::string, std::vector<uint8_t>>> Fixtures() {
    return {{"small", XmWrite(SmallSong())},
            {"0x0104", XmWrite(EveryFormSong(0x0104))},
            {"0x0103", XmWrite(EveryFormSong(0x0103))},
            {"0x0102", XmWrite(EveryFormSong(0x0102))}};
}

TEST_F(DamagedFile, FixturesCutAtEveryLength) {
    for (const auto& [name, image] : Fixtures()) {
        SCOPED_TRACE(name);
        for (std::size_t n = 0; n <= image.size(); ++n) {
            SCOPED_TRACE(n);
            Try(std::vector<uint8_t>(image.begin(), image.begin() + n));
        }
    }
}

// Cut in the module's header or before its first pattern, nothing can be played: refused. Cut
// later, the module loads with a note of where the file ended.
TEST_F(DamagedFile, CutHeadersAreRefusedAndCutContentsLoad) {
    XmLayout layout;
    std::vector<uint8_t> image = XmWrite(SmallSong(), &layout);
    const std::size_t refused[] = {16, 100, 335, layout.PatternHeaders[0] + 8};
    for (std::size_t n : refused) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Load(std::vector<uint8_t>(image.begin(), image.begin() + n)));
        EXPECT_EQ(Module, nullptr);
        EXPECT_TRUE(ZSS_Loaders().Shortfall.Empty());
    }
    const std::size_t loaded[] = {layout.PatternHeaders[1] + 8, layout.InstrumentHeaders[0] + 3,
                                  layout.InstrumentHeaders[0] + 240, layout.SampleHeaders[1][1] + 39};
    for (std::size_t n : loaded) {
        SCOPED_TRACE(n);
        Try(std::vector<uint8_t>(image.begin(), image.begin() + n));
        EXPECT_FALSE(ZSS_Loaders().Shortfall.Empty());
    }
}

// Each byte of every size and count field set to 0, 0xFF and with its top bit flipped.
static std::vector<std::size_t> FieldBytes(const std::vector<uint8_t>& image) {
    std::vector<std::size_t> at;
    for (std::size_t o = 60; o < 80; ++o) at.push_back(o);
    for (std::size_t o : Boundaries(image)) at.push_back(o);
    return at;
}

static void FlipFields(DamagedFile* test, const std::vector<uint8_t>& image) {
    for (std::size_t at : FieldBytes(image)) {
        if (at >= image.size()) continue;
        for (int form = 0; form < 3; ++form) {
            std::vector<uint8_t> damaged = image;
            damaged[at] = form == 0 ? 0 : form == 1 ? 0xFF : damaged[at] ^ 0x80;
            SCOPED_TRACE(testing::Message() << "byte " << at << " form " << form);
            test->Try(damaged);
        }
    }
}

TEST_F(DamagedFile, FixturesWithBrokenFields) {
    for (const auto& [name, image] : Fixtures()) {
        SCOPED_TRACE(name);
        FlipFields(this, image);
    }
}

TEST_F(DamagedFile, HugeClaimsInASmallFile) {
    // 128 instruments of 16 samples of 4 GB each, in about 1 KB: the headers are not there. Nor
    // are the headers of 256 samples, and 65535 samples are more than a key map can name.
    XmSong song = SmallSong();
    song.Instruments.resize(1);
    std::vector<uint8_t> image = XmWrite(song);
    XmPut16(image, XM_OFS_INSTRUMENTS, 128);
    image.resize(1024);
    Try(image);
    EXPECT_EQ(Module, nullptr);
    for (uint16_t count : std::initializer_list<uint16_t>{256, 65535}) {
        XmLayout layout;
        image = XmWrite(song, &layout);
        XmPut16(image, layout.InstrumentHeaders[0] + XM_INS_SAMPLE_COUNT, count);
        Try(image);
        EXPECT_EQ(Module, nullptr);
    }

    // With every header there, the first claim runs past the end of the file: the next
    // instrument is missing. As the last instrument the claims load as empty samples.
    XmInstrument big;
    big.Samples.resize(256);
    for (XmSample& s : big.Samples) {
        s.LengthField = 0xFFFFFFFFu;
        s.LoopLength = 0xFFFFFFFFu;
        s.Loop = XmLoop::Forward;
        s.Adpcm = &s - big.Samples.data() >= 128;
    }
    song.Instruments.assign(128, big);
    Try(XmWrite(song));
    EXPECT_EQ(Module, nullptr);
    song.Instruments.assign(1, big);
    ASSERT_TRUE(Load(XmWrite(song)));
    EXPECT_EQ(CheckTrustworthy(Module), 0u + Module->Patterns[0]->DataSize + Module->Patterns[1]->DataSize +
                                            Module->Patterns[2]->DataSize);
    ZSS_FreeModule(Module);

    // 254 patterns of 65535 rows are refused; 254 empty ones of 256 rows and 128 channels fit in
    // a few megabytes.
    XmSong rows;
    rows.Channels = 128;
    XmPattern tall = XmEmptyPattern(0, 0);
    tall.StoreEmptyAsSizeZero = true;
    tall.Rows = 65535;
    rows.Patterns.assign(254, tall);
    EXPECT_FALSE(Load(XmWrite(rows)));
    rows.Patterns.assign(254, XmEmptyPattern(0, 0));
    for (XmPattern& p : rows.Patterns) {
        p.Rows = 256;
        p.StoreEmptyAsSizeZero = true;
    }
    ASSERT_TRUE(Load(XmWrite(rows)));
    EXPECT_LE(CheckTrustworthy(Module), 9u << 20);
}

static std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Real modules with instruments of several samples and short instrument headers, cut at every
// length and with their fields broken.
TEST_F(DamagedFile, RealModulesCutAndBroken) {
    for (const char* name : {"libxmp-test_ft2_invalid_ins_defaults.xm", "libxmp-test_ft2_note_invalid_subins.xm"}) {
        SCOPED_TRACE(name);
        fs::path path = fs::path(ZSS_XM_FOLDER) / name;
        if (!fs::exists(path)) GTEST_SKIP() << "no real modules here";
        std::vector<uint8_t> image = ReadFile(path);
        ASSERT_TRUE(Load(image));
        ZSS_FreeModule(Module);
        for (std::size_t n = 0; n < image.size(); ++n) {
            SCOPED_TRACE(n);
            Try(std::vector<uint8_t>(image.begin(), image.begin() + n));
        }
        FlipFields(this, image);
    }
}

// A few thousand images with random bytes overwritten anywhere (fixed seed, so a failure repeats).
TEST_F(DamagedFile, RandomlyOverwrittenBytes) {
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const auto& [name, image] : Fixtures()) {
        SCOPED_TRACE(name);
        for (int variant = 0; variant < 3000; ++variant) {
            std::vector<uint8_t> damaged = image;
            for (uint32_t n = next() % 4 + 1; n > 0; --n)
                damaged[next() % damaged.size()] = static_cast<uint8_t>(next());
            SCOPED_TRACE(variant);
            Try(damaged);
        }
    }
}
