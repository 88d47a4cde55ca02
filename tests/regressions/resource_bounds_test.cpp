// Small files that claim enormous contents: refused, or loaded, prepared for the mixer and played
// within a few megabytes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/player_run.h"
#include "tools/xmwriter/xm_writer.h"

namespace {

// Four rows with a single note, instrument 1 in the first row, so that a song that loads also
// starts that instrument instead of playing only empty rows.
XmSong OneNote() {
    XmSong song;
    song.Channels = 2;
    song.Orders = {0};
    XmPattern p = XmEmptyPattern(4, 2);
    p.At(0, 0) = XmCell{49, 1, 0, 0, 0};
    song.Patterns.push_back(p);
    return song;
}

// Sixteen samples that claim 4 GB each, with loops of the same size.
XmInstrument Hungry(XmLoop loop) {
    XmInstrument ins;
    ins.Samples.resize(16);
    for (XmSample& s : ins.Samples) {
        s.LengthField = 0xFFFFFFFFu;
        s.LoopStart = 0;
        s.LoopLength = 0xFFFFFFFFu;
        s.Loop = loop;
    }
    return ins;
}

// `cut` is the size in bytes the image is reduced to, and 0 keeps it whole. At 1024 the file ends
// while its header still promises 128 instruments.
std::vector<uint8_t> Claims128Instruments(XmLoop loop, std::size_t cut) {
    XmSong song = OneNote();
    song.Instruments.assign(128, Hungry(loop));
    std::vector<uint8_t> image = XmWrite(song);
    if (cut != 0) image.resize(cut);
    return image;
}

std::vector<uint8_t> LastInstrumentClaims(XmLoop loop) {
    XmSong song = OneNote();
    song.Instruments.assign(1, Hungry(loop));
    return XmWrite(song);
}

std::vector<uint8_t> ManyPatterns(uint16_t rows, uint16_t channels) {
    XmSong song;
    song.Channels = channels;
    // Built with no cells and given its row count afterwards, so the song claims far more than it
    // holds: 256 patterns of 65535 rows and 32 channels stand for 536,862,720 cells.
    XmPattern tall = XmEmptyPattern(0, 0);
    tall.Rows = rows;
    tall.StoreEmptyAsSizeZero = true;
    song.Patterns.assign(256, tall);
    // Orders 0 to 255 name each pattern once; 255 is the most a one-byte order holds.
    for (unsigned i = 0; i < 256; ++i) song.Orders.push_back(static_cast<uint8_t>(i));
    return XmWrite(song);
}

// Image is a function so that each file is built at its turn in the loop, not all of them at once.
struct Claim {
    const char* Name;
    std::function<std::vector<uint8_t>()> Image;
};

}  // namespace

TEST(ResourceBounds, HugeClaimsAreRefusedOrPlayWithinAFewMegabytes) {
    const Claim claims[] = {
        {"128 instruments of 16 4 GB samples in 1 KB", [] { return Claims128Instruments(XmLoop::Forward, 1024); }},
        {"the same with ping-pong loops, every header there", [] { return Claims128Instruments(XmLoop::PingPong, 0); }},
        {"the last instrument's 4 GB forward loops", [] { return LastInstrumentClaims(XmLoop::Forward); }},
        {"the last instrument's 4 GB ping-pong loops", [] { return LastInstrumentClaims(XmLoop::PingPong); }},
        {"256 patterns of 65535 rows", [] { return ManyPatterns(65535, 32); }},
        {"256 patterns of 256 rows and 32 channels", [] { return ManyPatterns(256, 32); }},
        {"256 patterns of 256 rows and 128 channels", [] { return ManyPatterns(256, 128); }},
    };
    constexpr std::size_t fewMegabytes = 10u << 20;
    FuzzSetUp();
    for (const Claim& claim : claims) {
        SCOPED_TRACE(claim.Name);
        std::vector<uint8_t> image = claim.Image();
        // The player target's own run: its checks (nothing left behind among them) end the
        // program when they fail.
        FuzzBeginRun();
        const FuzzPlayResult r = FuzzPlay(image.data(), image.size(), 3, ZSS_Rules::System, 100);
        // Held to 10,485,760 bytes whether the image loaded or not. A refusal is a valid outcome,
        // so only a loaded song must also play.
        EXPECT_LE(r.HeapWhilePrepared, fewMegabytes);
        if (r.Loaded) {
            EXPECT_TRUE(r.Played);
        }
    }
}
