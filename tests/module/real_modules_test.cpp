// Every real module in the shared folder loads and looks like its file; one is checked field by
// field against its bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/engine.h"
#include "module_checks.h"
#include "module_fixtures.h"

namespace fs = std::filesystem;

using RealModules = ModuleTest;

// A missing folder sets the error code instead of throwing and gives an empty list, on which the
// tests skip. The list is sorted because directory iteration has no specified order.
static std::vector<fs::path> RealModuleFiles() {
    std::vector<fs::path> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

static std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian word: the bytes 0x04, 0x01 give 0x0104. There is no bounds check, so the
// file must reach at least to at + 1.
static unsigned Word(const std::vector<uint8_t>& f, std::size_t at) { return f[at] | f[at + 1] << 8; }

TEST_F(RealModules, EveryFileLoadsAsItsHeaderSays) {
    std::vector<fs::path> files = RealModuleFiles();
    if (files.empty()) GTEST_SKIP() << "no real modules here";
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        ZSS_Text name;
        name.Assign(path.string());
        ASSERT_TRUE(ZSS_LoadModule(name, Module));
        std::vector<uint8_t> f = ReadFile(path);
        // The bound allows for empty patterns, which take no such room in the file: one byte per
        // cell, up to 256 rows, and one pattern more than PatternCount. With 10 patterns and 4
        // channels the allowance is 11 * 256 * 4 = 11264 bytes.
        EXPECT_LE(CheckTrustworthy(Module), f.size() + (Module->PatternCount + 1u) * 256u * Module->ChannelCount);
        EXPECT_EQ(Module->Name.Length, 20);
        EXPECT_EQ(std::memcmp(Module->Name.Chars, f.data() + 17, 20), 0);
        EXPECT_EQ(Module->SongLength, Word(f, 64));
        EXPECT_EQ(Module->ChannelCount, Word(f, 68));
        // A file without patterns is given one empty pattern, so a 0 in the header is expected as
        // 1.
        EXPECT_EQ(Module->PatternCount, std::max(1u, Word(f, 70)));
        EXPECT_EQ(Module->InstrumentCount, Word(f, 72));
        // The header stores tempo and BPM as words; the module keeps the low byte of each, so one
        // byte is compared.
        EXPECT_EQ(Module->DefaultTempo, f[76]);
        EXPECT_EQ(Module->DefaultBpm, f[78]);
        // The comparison starts at SongLength because entries within the song may have been
        // redirected to the extra pattern. Those after it keep the file's bytes.
        for (unsigned i = Module->SongLength; i < 256; ++i) EXPECT_EQ(Module->Orders[i], f[80 + i]);
        // One pattern beyond the counted ones sits at index PatternCount. It has 64 rows, and its
        // 0x80 bytes are packed cells with no field present.
        const ZSS_Pattern* extra = Module->Patterns[Module->PatternCount];
        EXPECT_EQ(extra->RowCount, 64);
        EXPECT_EQ(extra->DataSize, 64u * Module->ChannelCount);
        EXPECT_TRUE(std::all_of(extra->Data, extra->Data + extra->DataSize, [](uint8_t b) { return b == 0x80; }));
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(RealModules, OneFileFieldByField) {
    fs::path path = fs::path(ZSS_XM_FOLDER) / "libxmp-test_ft2_invalid_ins_defaults.xm";
    if (!fs::exists(path)) GTEST_SKIP() << "no real modules here";
    ASSERT_TRUE(Load(ReadFile(path)));
    const ZSS_Module* m = Module;
    EXPECT_EQ(m->Name.View(), "Invalid ins defaults");
    EXPECT_EQ(m->SongLength, 1);
    EXPECT_EQ(m->ChannelCount, 2);
    EXPECT_EQ(m->PatternCount, 1);
    EXPECT_EQ(m->InstrumentCount, 8);
    EXPECT_EQ(m->Flags, 1);
    EXPECT_EQ(m->DefaultTempo, 2);
    EXPECT_EQ(m->DefaultBpm, 32);
    EXPECT_EQ(m->Orders[0], 0);
    EXPECT_EQ(m->Patterns[0]->RowCount, 64);
    ASSERT_EQ(m->Patterns[0]->DataSize, 173u);
    // 0x83 is a mask saying that a note and an instrument follow: 0x31 is note 49 and 0x01
    // instrument 1. The next 0x83 opens the next cell.
    EXPECT_EQ(std::vector<uint8_t>(m->Patterns[0]->Data, m->Patterns[0]->Data + 4),
              (std::vector<uint8_t>{0x83, 0x31, 0x01, 0x83}));

    const ZSS_Instrument* valid = m->Instruments[0];
    EXPECT_EQ(std::string(valid->Name, 9), "Valid ins");
    ASSERT_EQ(valid->SampleCount, 3);
    const ZSS_Envelope& v = valid->VolumeEnvelope;
    // The envelope is switched off, yet its points and loop positions are still loaded as stored.
    EXPECT_EQ(v.Flags, 0);
    EXPECT_EQ(v.PointCount, 6);
    EXPECT_EQ(v.SustainPoint, 2);
    EXPECT_EQ(v.LoopStartPoint, 3);
    EXPECT_EQ(v.LoopEndPoint, 5);
    EXPECT_EQ(v.Points[1].Tick, 4);
    EXPECT_EQ(v.Points[1].Value, 64);
    EXPECT_EQ(v.Points[3].Tick, 14);
    EXPECT_EQ(v.Points[3].Value, 8);
    EXPECT_EQ(valid->PanningEnvelope.Points[2].Tick, 30);
    EXPECT_EQ(valid->PanningEnvelope.Points[2].Value, 24);
    EXPECT_EQ(valid->Fadeout, 128);
    const ZSS_Sample* s0 = valid->Samples[0];
    EXPECT_EQ(s0->Length, 32u);
    EXPECT_EQ(s0->LoopStart, 0u);
    EXPECT_EQ(s0->LoopEnd, 32u);
    EXPECT_EQ(s0->Flags, ZSS_SMP_LOOP);
    EXPECT_EQ(s0->DefaultVolume, 64);
    EXPECT_EQ(std::string(s0->Name, 12), "Valid sample");
    // A sample without data still has a record with its own volume; its Data pointer is null.
    EXPECT_EQ(valid->Samples[1]->Length, 0u);
    EXPECT_EQ(valid->Samples[1]->DefaultVolume, 8);
    EXPECT_EQ(valid->Samples[1]->Data, nullptr);
    EXPECT_EQ(m->Instruments[1]->Samples[0]->DefaultPanning, 255);

    // Stored with a 33-byte header: what lies beyond it is no part of the instrument.
    const ZSS_Instrument* last = m->Instruments[7];
    // The explicit length of 22 matters: the text has 21 characters and a NUL, and a string built
    // without it would stop before that NUL.
    EXPECT_EQ(std::string(last->Name, 22), std::string("   default v=0 center\0", 22));
    EXPECT_EQ(last->SampleCount, 0);
    EXPECT_EQ(last->VolumeEnvelope.PointCount, 0);
    EXPECT_EQ(last->Fadeout, 0);
}

// Where instrument `k`'s header starts in a file of version 0x0104 or later (patterns first).
static std::size_t InstrumentHeaderAt(const std::vector<uint8_t>& f, unsigned k) {
    // A word that would reach past the end of the file reads as 0, so a wrong offset in the file
    // gives a wrong position here and no read out of range.
    auto u16 = [&](std::size_t o) -> std::size_t { return o + 1 < f.size() ? f[o] | f[o + 1] << 8 : 0; };
    auto u32 = [&](std::size_t o) -> std::size_t { return u16(o) | u16(o + 2) << 16; };
    // The header length at offset 60 counts from offset 60 itself: a length of 276 puts the first
    // pattern at 336.
    std::size_t p = 60 + u32(60);
    // Steps over header and packed data of each pattern. A header of 9 bytes with a packed size of
    // 173 moves p by 182.
    for (std::size_t i = 0, n = u16(70); i < n; ++i) p += u32(p) + u16(p + 7);
    for (unsigned i = 0; i < k; ++i) {
        // The sample count has to be read before p leaves the instrument header. The loop below
        // then walks the 40-byte sample headers while adding up the data sizes, since the data of
        // all the samples follow the last of these headers.
        std::size_t samples = u16(p + 27), data = 0;
        p += u32(p);
        for (std::size_t s = 0; s < samples; ++s, p += 40) {
            const bool adpcm = p + 17 < f.size() && f[p + 17] == 0xAD && !(f[p + 14] & 0x10);
            // ADPCM data are a table of 16 bytes and half a byte per point, rounded up: 5 points
            // take 16 + 3 = 19 bytes. A 16-bit sample with the same mark counts with its plain
            // length.
            data += adpcm ? 16 + (u32(p) + 1) / 2 : u32(p);
        }
        p += data;
    }
    return p;
}

// A real download cut short in the middle of an instrument's header loads with every pattern and
// every instrument before that one as in the whole file, that one and the rest empty, and a note
// of where it ends.
TEST_F(RealModules, EveryFileCutInAnInstrumentHeaderLoadsWhatItHolds) {
    std::vector<fs::path> files = RealModuleFiles();
    if (files.empty()) GTEST_SKIP() << "no real modules here";
    unsigned tried = 0;
    for (const fs::path& path : files) {
        const std::vector<uint8_t> f = ReadFile(path);
        // InstrumentHeaderAt assumes that patterns come before instruments, which holds from
        // 0x0104 on. Two instruments are needed so that k is at least 1 and a whole instrument
        // lies before the cut.
        if (Word(f, 58) < 0x0104 || Word(f, 72) < 2) continue;
        SCOPED_TRACE(path.filename().string());
        ZSS_Module* whole = nullptr;
        ASSERT_TRUE(ZSS_LoadModuleFromMemory(f.data(), f.size(), whole));
        const unsigned k = Word(f, 72) / 2;
        // Ten bytes into the header is behind its length field and still within the name, so the
        // header is certainly incomplete.
        const std::size_t cut = InstrumentHeaderAt(f, k) + 10;
        ASSERT_LT(cut, f.size());
        ASSERT_TRUE(ZSS_LoadModuleFromMemory(f.data(), cut, Module)) << ZSS_Loaders().Failure.View();
        ++tried;
        // The note counts instruments from 1, while k is an index from 0.
        EXPECT_EQ(ZSS_Loaders().Shortfall.View(), "instrument " + std::to_string(k + 1) + ": header cut short");
        // The bound is inclusive so that the extra pattern at index PatternCount is compared too.
        for (unsigned i = 0; i <= Module->PatternCount; ++i) {
            const ZSS_Pattern* a = Module->Patterns[i];
            const ZSS_Pattern* b = whole->Patterns[i];
            ASSERT_EQ(a->RowCount, b->RowCount) << "pattern " << i;
            ASSERT_EQ(a->DataSize, b->DataSize) << "pattern " << i;
            EXPECT_TRUE(a->DataSize == 0 || std::memcmp(a->Data, b->Data, a->DataSize) == 0) << "pattern " << i;
        }
        for (unsigned i = 0; i < Module->InstrumentCount; ++i) {
            const ZSS_Instrument* a = Module->Instruments[i];
            const ZSS_Instrument* b = whole->Instruments[i];
            // The instrument that was cut, index k, is expected to be as empty as those after it:
            // none of its samples are kept.
            if (i >= k) {
                EXPECT_EQ(a->SampleCount, 0) << "instrument " << i;
                continue;
            }
            ASSERT_EQ(a->SampleCount, b->SampleCount) << "instrument " << i;
            for (unsigned s = 0; s < a->SampleCount; ++s) {
                const ZSS_Sample* x = ZSS_InstrumentSample(a, s);
                const ZSS_Sample* y = ZSS_InstrumentSample(b, s);
                ASSERT_EQ(x->Length, y->Length);
                // The length is tested first because an empty sample has a null Data pointer,
                // which memcmp must not be given.
                EXPECT_TRUE(x->Length == 0 || std::memcmp(x->Data, y->Data, x->Length) == 0);
            }
        }
        // Module has to be freed before the next round, as a load into a reference that still
        // holds a module is refused. `whole` is freed here because it goes out of scope with the
        // round.
        ZSS_FreeModule(Module);
        ZSS_FreeModule(whole);
    }
    // Without this, a folder whose files were nearly all skipped above would pass without having
    // tested much. At least 11 files must have been cut and loaded.
    EXPECT_GT(tried, 10u);
}
