// What measuring and seeking cost against rendering, and whether they are right, through the C
// interface alone: per module and rules, zss_duration's time as a fraction of rendering the whole
// song, and zss_seek's to 20, 50 and 80 % of the song as a fraction of rendering from the start to
// there (each the median of repeated calls, repeated for at least --min-ms, so that a song of a
// second or two is measured over many calls); then the checks: the duration is the whole render's
// length within 1 ms, and the two seconds after each seek are those of the whole render (the same
// bytes, or else an envelope correlation of 0.99 or more) and end at the same order and row.
//
//     build/benchmarks/time/bench_time [--rules system|ft2|both] [--min-ms M] [MODULE|FOLDER ...]
//
// Without modules it reads the project's folder of real modules. Prints a line per module and
// rules, and a summary: how many meet 1/20 for the duration and 1/10 for every seek, the worst
// ratios, and the failed checks. Exits 1 when a check failed (a cost over its target is only
// reported: timing belongs to the machine).
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zss/zss.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr unsigned Rate = 44100;
constexpr std::size_t Chunk = 4096;
constexpr std::size_t MostFrames = std::size_t{20} * 60 * Rate;  // a whole render stops there
constexpr std::size_t After = 2 * Rate;                        // frames compared after a seek
constexpr double Parts[] = {0.2, 0.5, 0.8};
constexpr double DurationTarget = 1.0 / 20, SeekTarget = 1.0 / 10;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Position {
    int Order = -1, Pattern = -1, Row = -1;
    bool operator==(const Position& o) const { return Order == o.Order && Pattern == o.Pattern && Row == o.Row; }
};

Position Where(zss_song song) {
    Position p;
    zss_position(song, &p.Order, &p.Pattern, &p.Row);
    return p;
}

// Renders from where the song stands to frame `to` of the song (counted from `from`), appending
// to `pcm` when given; false at the song's end or on a failure.
bool RenderTo(zss_song song, std::size_t from, std::size_t to, std::vector<int16_t>* pcm) {
    static std::vector<int16_t> buffer(Chunk * 2);
    while (from < to) {
        const long got = zss_render(song, buffer.data(), std::min(Chunk, to - from));
        if (got <= 0) return false;
        if (pcm != nullptr) pcm->insert(pcm->end(), buffer.begin(), buffer.begin() + 2 * got);
        from += static_cast<std::size_t>(got);
    }
    return true;
}

// Pearson correlation of the two stretches' envelopes: the mean absolute sample of each 5 ms.
double EnvelopeCorrelation(const int16_t* a, const int16_t* b, std::size_t frames) {
    constexpr std::size_t Window = Rate / 200;
    std::vector<double> ea, eb;
    for (std::size_t at = 0; at + Window <= frames; at += Window) {
        double sa = 0, sb = 0;
        for (std::size_t i = 2 * at; i < 2 * (at + Window); ++i) {
            sa += std::abs(a[i]);
            sb += std::abs(b[i]);
        }
        ea.push_back(sa);
        eb.push_back(sb);
    }
    const std::size_t n = ea.size();
    if (n < 2) return 1;
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) ma += ea[i], mb += eb[i];
    ma /= static_cast<double>(n), mb /= static_cast<double>(n);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += (ea[i] - ma) * (eb[i] - mb);
        aa += (ea[i] - ma) * (ea[i] - ma);
        bb += (eb[i] - mb) * (eb[i] - mb);
    }
    if (aa == 0 || bb == 0) return aa == bb ? 1 : 0;  // flat envelopes agree only with each other
    return ab / std::sqrt(aa * bb);
}

struct Options {
    std::vector<int> Rules{ZSS_RULES_SYSTEM, ZSS_RULES_FT2};
    double MinSeconds = 0.05;
};

// Repeats `call` (each timed alone, `prepare` untimed before it) at least 3 times and until
// `least` seconds were spent in it, at most 5000 times; the median of one call's seconds.
template <typename Prepare, typename Call>
double Timed(double least, Prepare prepare, Call call) {
    std::vector<double> times;
    double spent = 0;
    while ((times.size() < 3 || spent < least) && times.size() < 5000) {
        prepare();
        const Clock::time_point start = Clock::now();
        call();
        const double t = Since(start);
        times.push_back(t);
        spent += t;
    }
    return Median(times);
}

struct Result {
    bool Opened = false;
    bool Checked = true;  // every check held
    double DurationRatio = 0;
    double SeekRatio[3] = {};
};

Result Measure(const std::string& path, int rules, const Options& options) {
    Result result;
    zss_song song = 0;
    if (zss_open_file(path.c_str(), &song) != ZSS_OK || zss_set_rules(song, rules) != ZSS_OK) {
        std::printf("%s: %s\n", path.c_str(), zss_last_error());
        result.Checked = false;
        return result;
    }
    result.Opened = true;
    // The whole render, once for its frames and the positions the checks compare with.
    std::vector<int16_t> whole;
    RenderTo(song, 0, MostFrames, &whole);
    const std::size_t length = whole.size() / 2;
    std::size_t at[3], end[3];
    for (int i = 0; i < 3; ++i) {
        at[i] = static_cast<std::size_t>(std::llround(std::floor(static_cast<double>(length) * Parts[i] / Rate * 1000) / 1000 * Rate));
        end[i] = std::min(at[i] + After, length);
    }
    // Boundaries a timed render passes: the seek targets, where their stretches end, the end.
    std::vector<std::size_t> marks(at, at + 3);
    marks.insert(marks.end(), end, end + 3);
    marks.push_back(length);
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    std::vector<Position> positions(marks.size());
    std::vector<std::vector<double>> reached(marks.size());
    // Renders from the start (a seek to 0 outside the time) with the clock read at each mark.
    double spent = 0;
    for (unsigned round = 0; round < 5000 && (round < 3 || spent < options.MinSeconds); ++round) {
        zss_seek(song, 0);
        std::size_t from = 0;
        double taken = 0;
        for (std::size_t m = 0; m < marks.size(); ++m) {
            const Clock::time_point start = Clock::now();
            RenderTo(song, from, marks[m], nullptr);
            taken += Since(start);
            from = marks[m];
            reached[m].push_back(taken);
            positions[m] = Where(song);
        }
        spent += taken;
    }
    auto RenderTime = [&](std::size_t frame) {
        const std::size_t m = std::lower_bound(marks.begin(), marks.end(), frame) - marks.begin();
        return Median(reached[m]);
    };
    const double render = RenderTime(length);

    // The duration, measured afresh each time: setting the rules again clears the measurement.
    zss_song measured = 0;
    double duration = 0;
    zss_open_file(path.c_str(), &measured);
    const double durationTime =
        Timed(options.MinSeconds * DurationTarget, [&] { zss_set_rules(measured, rules); },
              [&] { duration = zss_duration(measured); });
    zss_close(measured);
    result.DurationRatio = durationTime / render;
    const bool durationRight = std::fabs(duration - static_cast<double>(length) / Rate) <= 0.001;

    std::string checks = durationRight ? "" : " duration-differs";
    for (int i = 0; i < 3; ++i) {
        const double seconds = static_cast<double>(at[i]) / Rate;
        const double seekTime = Timed(
            options.MinSeconds * SeekTarget, [] {}, [&] { zss_seek(song, seconds); });
        const double there = RenderTime(at[i]);
        result.SeekRatio[i] = there > 0 ? seekTime / there : 0;
        // After the last timed seek: the stretch against the whole render's, and the position.
        std::vector<int16_t> got;
        RenderTo(song, at[i], end[i], &got);
        const std::size_t frames = end[i] - at[i];
        const Position p = Where(song);
        const Position w = positions[std::lower_bound(marks.begin(), marks.end(), end[i]) - marks.begin()];
        char note[96] = "";
        if (got.size() != 2 * frames) {
            std::snprintf(note, sizeof note, " seek%d:short", i + 1);
        } else if (std::memcmp(got.data(), whole.data() + 2 * at[i], got.size() * 2) != 0) {
            const double r = EnvelopeCorrelation(got.data(), whole.data() + 2 * at[i], frames);
            if (r < 0.99) std::snprintf(note, sizeof note, " seek%d:envelope=%.3f", i + 1, r);
        }
        checks += note;
        if (!(p == w)) {
            std::snprintf(note, sizeof note, " seek%d:at %d/%d not %d/%d", i + 1, p.Order, p.Row, w.Order, w.Row);
            checks += note;
        }
    }
    zss_close(song);
    result.Checked = checks.empty();
    const char* name = std::strrchr(path.c_str(), '/');
    std::printf("%-44.44s %-6s %8.3f %9.3f %8.4f %7.4f %7.4f %7.4f  %s\n", name != nullptr ? name + 1 : path.c_str(),
                rules == ZSS_RULES_FT2 ? "ft2" : "system", static_cast<double>(length) / Rate, render * 1000,
                result.DurationRatio, result.SeekRatio[0], result.SeekRatio[1], result.SeekRatio[2],
                checks.empty() ? "ok" : checks.c_str() + 1);
    std::fflush(stdout);
    return result;
}

void AddModules(const std::string& path, std::vector<std::string>& modules) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        modules.push_back(path);
        return;
    }
    std::vector<std::string> found;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".xm") == 0) found.push_back(path + "/" + name);
    }
    closedir(dir);
    std::sort(found.begin(), found.end());
    modules.insert(modules.end(), found.begin(), found.end());
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> modules;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rules" && i + 1 < argc) {
            const std::string r = argv[++i];
            if (r == "system")
                options.Rules = {ZSS_RULES_SYSTEM};
            else if (r == "ft2")
                options.Rules = {ZSS_RULES_FT2};
            else if (r != "both")
                return std::fprintf(stderr, "bench_time: --rules system, ft2 or both\n"), 2;
        } else if (a == "--min-ms" && i + 1 < argc) {
            options.MinSeconds = std::atof(argv[++i]) / 1000;
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: bench_time [--rules system|ft2|both] [--min-ms M] [MODULE|FOLDER ...]\n");
            return 2;
        } else {
            AddModules(a, modules);
        }
    }
    if (modules.empty()) AddModules(ZSS_XM_FOLDER, modules);
    std::printf("%-44s %-6s %8s %9s %8s %7s %7s %7s  %s\n", "module", "rules", "song_s", "render_ms", "duration",
                "seek20", "seek50", "seek80", "checks");
    unsigned measured = 0, durationMet = 0, seekMet = 0, failed = 0;
    double worstDuration = 0, worstSeek = 0;
    for (const std::string& path : modules)
        for (int rules : options.Rules) {
            const Result r = Measure(path, rules, options);
            if (!r.Checked) ++failed;
            if (!r.Opened) continue;
            ++measured;
            durationMet += r.DurationRatio <= DurationTarget;
            const double seek = *std::max_element(r.SeekRatio, r.SeekRatio + 3);
            seekMet += seek <= SeekTarget;
            worstDuration = std::max(worstDuration, r.DurationRatio);
            worstSeek = std::max(worstSeek, seek);
        }
    std::printf("%u measured: duration within 1/20 of a render %u, every seek within 1/10 %u; worst %.4f and %.4f; "
                "checks failed %u\n",
                measured, durationMet, seekMet, worstDuration, worstSeek, failed);
    return failed == 0 ? 0 : 1;
}
