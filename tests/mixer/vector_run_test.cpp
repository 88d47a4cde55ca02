// The vector form of the stereo voice loop against the plain per-frame rule: the same packed
// sums, written or added, and the same position, for every step it takes, up to the end of the
// points it may read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "mixer/mix_stereo_vector.h"

namespace {

// Every set the processor has: x86's up to its best, or WebAssembly's 128-bit vectors alone in a
// build for them.
std::vector<ZSS_MixVectorSet> SetsHere() {
    const ZSS_MixVectorSet best = ZSS_MixBestVectorSet();
    if (best == ZSS_MixVectorSet::Wasm128) return {best};
    std::vector<ZSS_MixVectorSet> sets;
    for (ZSS_MixVectorSet set : {ZSS_MixVectorSet::Sse41, ZSS_MixVectorSet::Avx2})
        if (set <= best) sets.push_back(set);
    return sets;
}

// The plain loop: each frame's pair plus the point times the packed weight.
uint64_t PlainRun(const std::vector<uint8_t>& points, bool wide, uint64_t pos, uint64_t step,
                  std::vector<uint64_t>& pairs, uint32_t frames, int64_t weight, bool fill) {
    for (uint32_t f = 0; f < frames; ++f) {
        int32_t point;
        if (wide) {
            int16_t value;
            std::memcpy(&value, points.data() + 2 * (pos >> 16), sizeof value);
            point = value;
        } else {
            point = static_cast<int8_t>(points[static_cast<size_t>(pos >> 16)]);
        }
        pairs[f] = (fill ? 0 : pairs[f]) + static_cast<uint64_t>(point * weight);
        pos += step;
    }
    return pos;
}

}  // namespace

TEST(MixVector, RunsAddExactlyThePlainLoopsSums) {
    for (ZSS_MixVectorSet set : SetsHere()) {
        SCOPED_TRACE(static_cast<int>(set));
        std::mt19937 random(44100);
        auto below = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        int vectorised = 0;
        for (int trial = 0; trial < 3000; ++trial) {
            SCOPED_TRACE(trial);
            const bool wide = below(2), fill = below(2);
            const uint32_t size = wide ? 2 : 1;
            // Steps around the longest a window takes, and beyond it: those get no vector run.
            const uint64_t longest = wide ? 7 * 65536 / 3 : 15 * 65536 / 3;
            const uint64_t steps[] = {below(65536), 65536, below(3 * 65536), longest, longest + 1, longest - below(64),
                                      below(8 * 65536)};
            const uint64_t step = steps[below(std::size(steps))];
            const ZSS_MixStereoVectorRun run = ZSS_MixStereoVectorOn(set, wide, fill, step);
            // Only the steps past a window go to the plain loop.
            EXPECT_EQ(run == nullptr, step > longest);
            if (run == nullptr) continue;
            ++vectorised;
            // The run's frames end on the last readable point or before, as the voice loop plans them.
            const uint32_t readable = 1 + below(600);
            std::vector<uint8_t> points(size_t{readable} * size);
            for (uint8_t& b : points) b = static_cast<uint8_t>(below(256));
            const uint64_t start = (uint64_t{below(readable)} << 16) | below(65536);
            const uint64_t room = (uint64_t{readable} << 16) - start;  // units to the end, > 0
            uint32_t frames = step == 0 ? 1 + below(700) : static_cast<uint32_t>((room - 1) / step + 1);
            if (below(3) == 0) frames = below(frames + 1);  // ends before the data does
            // Weights of every volume and panning, and the 8-bit scale of 256.
            const uint32_t volume = below(65), panning = below(256);
            const int64_t scale = wide ? 1 : 256;
            const int64_t weight =
                scale * ((int64_t{(256 - panning) * volume / 64} << 32) + int64_t{(panning + 1) * volume / 64});
            // One spare pair, so that even an empty run has buffers to point at.
            std::vector<uint64_t> before(size_t{frames} + 1);
            for (uint64_t& p : before) p = (uint64_t{random()} << 32) | random();
            std::vector<uint64_t> expected = before, got = before;
            // The run reads and writes 32-bit values, pairs of them per frame.
            std::vector<int32_t> buffer(2 * size_t{frames} + 2);
            std::memcpy(buffer.data(), got.data(), frames * sizeof(uint64_t));
            const uint64_t end = run(points.data(), start, step, buffer.data(), frames, weight, readable);
            std::memcpy(got.data(), buffer.data(), frames * sizeof(uint64_t));
            EXPECT_EQ(end, PlainRun(points, wide, start, step, expected, frames, weight, fill));
            for (uint32_t f = 0; f < frames; ++f) ASSERT_EQ(got[f], expected[f]) << "frame " << f << " of " << frames;
        }
        EXPECT_GT(vectorised, 1000);
    }
}
