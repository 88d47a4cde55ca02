// Many songs at once through the C interface: N songs (N = 1, 2, 4, 8) of the one module given,
// each opened on its own and rendered on a thread of its own for the same length of music, all
// started together. Prints per N the wall time, the total music rendered per second of wall
// time, and that against N times one song's (1.00 when the songs scale perfectly).
//
//     build/benchmarks/songs/bench_songs [--seconds S] [--rounds R] MODULE
//
// Each N runs R rounds (default 5) and keeps the median. Up to the processors free, the
// songs share nothing but the memory bus: one song's figure per N shows what the machine
// gives.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zss/zss.h"

namespace {
constexpr unsigned Rate = 44100;

// Renders `frames` frames of the open song; false on a failure.
bool Render(zss_song song, std::size_t frames) {
    std::vector<int16_t> buffer(4096 * 2);
    while (frames > 0) {
        const std::size_t want = std::min<std::size_t>(frames, 4096);
        const long got = zss_render(song, buffer.data(), want);
        if (got <= 0) return false;
        frames -= static_cast<std::size_t>(got);
    }
    return true;
}

// Wall seconds for `count` songs rendered at once, or a negative value on a failure.
double Round(const std::vector<std::string>& modules, unsigned count, std::size_t frames) {
    std::vector<zss_song> songs(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        const std::string& m = modules[i % modules.size()];
        if (zss_open_file(m.c_str(), &songs[i]) != ZSS_OK || zss_set_loop(songs[i], 1) != ZSS_OK) {
            std::fprintf(stderr, "bench_songs: %s\n", zss_last_error());
            return -1;
        }
    }
    std::vector<char> ok(count, 0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) threads.emplace_back([&, i] { ok[i] = Render(songs[i], frames); });
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (zss_song s : songs) zss_close(s);
    for (char k : ok)
        if (!k) return -1;
    return seconds;
}
}  // namespace

int main(int argc, char** argv) {
    double music = 60;
    unsigned rounds = 5;
    std::vector<std::string> modules;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            music = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = static_cast<unsigned>(std::atoi(argv[++i]));
        else
            modules.push_back(argv[i]);
    }
    if (modules.size() != 1 || music <= 0 || rounds == 0) {
        std::fprintf(stderr, "usage: bench_songs [--seconds S] [--rounds R] MODULE\n");
        return 2;
    }
    const std::size_t frames = static_cast<std::size_t>(music * Rate);
    std::printf("songs  wall_s  music_s_per_s  vs_N_x_one  (median of %u rounds, %.0f s of music each, %u processors)\n",
                rounds, music, std::thread::hardware_concurrency());
    double one = 0;
    for (unsigned count : {1u, 2u, 4u, 8u}) {
        std::vector<double> times;
        for (unsigned r = 0; r < rounds; ++r) {
            const double t = Round(modules, count, frames);
            if (t < 0) return 1;
            times.push_back(t);
        }
        std::sort(times.begin(), times.end());
        const double wall = times[times.size() / 2];
        const double throughput = count * music / wall;
        if (count == 1) one = throughput;
        std::printf("%5u  %6.3f  %13.0f  %10.2f\n", count, wall, throughput, throughput / (count * one));
    }
    return 0;
}
