// Measures how clean the mix sounds, ours beside xmp's and openmpt123's: writes two fixtures with
// the project's XM writer, renders them with zssrender in each interpolation (and with sinc and
// volume ramping) and with the peers at their defaults, all at one rate and in 16 bits, and prints
//   - the signal-to-noise ratio of a 16-point sine loop played at C-3 to C-7 (a sine fitted to the
//     middle second of each note; the rest is noise: interpolation error, aliases, quantisation);
//   - the largest one-frame step around each note change of a slow sine (512 points at C-4, 16 Hz,
//     whose own largest step is 0.23 % of its peak): notes cut by the next note, and by C00.
//
//   build/benchmarks/quality/bench_quality [--build DIR] [--rate HZ] [--cpus LIST] [--keep DIR]
//
// --cpus pins every render with taskset; --keep leaves the fixtures and renders in DIR.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/xmwriter/xm_writer.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int SineNotes[] = {note::C3, note::C4, note::C5, note::C6, note::C7};
constexpr const char* SineNames[] = {"C-3", "C-4", "C-5", "C-6", "C-7"};
constexpr uint16_t SineRowsPerNote = 20;   // speed 5 at 125 BPM: 100 ms a row, 2 s a note
// The cut fixture at speed 3 and 150 BPM: 50 ms a row, 0.82 of the slow sine's period, so that the
// cuts fall at different phases.
constexpr uint16_t CutBpm = 150, CutSpeed = 3;
constexpr uint16_t NextNoteRows[] = {0, 1, 3, 6, 10, 15};  // each note cut by the next
constexpr uint16_t CutNoteRows[] = {20, 23, 27, 32};       // each cut by C00 after 1..4 rows
constexpr uint16_t CutRowsAfter[] = {1, 2, 3, 4};

XmSample SineSample(uint32_t points, int32_t amplitude) {
    XmSample s;
    s.Sixteen = true;
    for (uint32_t i = 0; i < points; ++i)
        s.Values.push_back(static_cast<int32_t>(std::lround(amplitude * std::sin(2 * Pi * i / points))));
    s.Loop = XmLoop::Forward;
    s.LoopStart = 0;
    s.LoopLength = points * 2;
    return s;
}

XmSong OneInstrumentSong(const XmSample& sample, uint16_t rows) {
    XmSong song;
    song.Name = "quality";
    song.Channels = 1;
    XmInstrument ins;
    ins.Samples.push_back(sample);
    song.Instruments.push_back(ins);
    song.Orders = {0};
    song.Patterns.push_back(XmEmptyPattern(rows, 1));
    return song;
}

XmSong SineSong() {
    XmSong song = OneInstrumentSong(SineSample(16, 32000), SineRowsPerNote * 5);
    song.Tempo = 5;
    for (int n = 0; n < 5; ++n)
        song.Patterns[0].At(n * SineRowsPerNote, 0) = XmCell(static_cast<uint8_t>(SineNotes[n]), 1);
    return song;
}

XmSong CutSong() {
    XmSong song = OneInstrumentSong(SineSample(512, 32000), 40);
    song.Tempo = CutSpeed;
    song.Bpm = CutBpm;
    for (uint16_t row : NextNoteRows) song.Patterns[0].At(row, 0) = XmCell(note::C4, 1);
    for (size_t i = 0; i < std::size(CutNoteRows); ++i) {
        song.Patterns[0].At(CutNoteRows[i], 0) = XmCell(note::C4, 1);
        song.Patterns[0].At(CutNoteRows[i] + CutRowsAfter[i], 0) = XmCell(note::None, 0, vol::Empty, 0x0C, 0);
    }
    return song;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The left channel of a 16-bit PCM WAV file (plain or extensible), as -1..1; empty when unreadable.
std::vector<double> ReadWavLeft(const std::string& path, uint32_t& rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    std::vector<double> left;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return left;
    uint32_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && body + 16 <= b.size()) {
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
        } else if (std::memcmp(&b[at], "data", 4) == 0 && bits == 16 && channels > 0) {
            const size_t end = std::min(b.size(), body + size);
            for (size_t p = body; p + 2 * channels <= end; p += 2 * channels)
                left.push_back(static_cast<int16_t>(u16(p)) / 32768.0);
            return left;
        }
        at = body + size + (size & 1);
    }
    return left;
}

// The power of the sine of frequency f (cycles per frame) fitted to x (with a constant), and the
// power of what is left.
struct SineFit {
    double Signal = 0, Noise = 0;
};

SineFit FitSine(const std::vector<double>& x, size_t from, size_t count, double f) {
    // Normal equations of x ~ a cos + b sin + c, by rotating phasors.
    double cc = 0, ss = 0, cs = 0, c1 = 0, s1 = 0, xc = 0, xs = 0, x1 = 0, xx = 0;
    const double w = 2 * Pi * f;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        const double c = std::cos(w * t), s = std::sin(w * t), v = x[from + i];
        cc += c * c, ss += s * s, cs += c * s, c1 += c, s1 += s;
        xc += v * c, xs += v * s, x1 += v, xx += v * v;
    }
    const double n = static_cast<double>(count);
    // Solve [[cc cs c1][cs ss s1][c1 s1 n]] [a b c] = [xc xs x1] by Cramer's rule.
    const double m[3][3] = {{cc, cs, c1}, {cs, ss, s1}, {c1, s1, n}};
    const double r[3] = {xc, xs, x1};
    auto det = [](const double (&a)[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    double coef[3];
    for (int k = 0; k < 3; ++k) {
        double t[3][3];
        std::memcpy(t, m, sizeof t);
        for (int row = 0; row < 3; ++row) t[row][k] = r[row];
        coef[k] = d == 0 ? 0 : det(t) / d;
    }
    SineFit fit;
    double residual = 0, signal = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i);
        const double model = coef[0] * std::cos(w * t) + coef[1] * std::sin(w * t);
        const double e = x[from + i] - model - coef[2];
        residual += e * e;
        signal += model * model;
    }
    fit.Signal = signal / n;
    fit.Noise = residual / n;
    return fit;
}

// Signal-to-noise in dB around the nominal frequency: the players' pitch tables differ a little,
// so the frequency is searched on a fine grid within 1 % and refined.
double SineSnr(const std::vector<double>& x, size_t from, size_t count, double nominal) {
    if (from + count > x.size()) return NAN;
    double best = nominal, bestSignal = -1;
    const double stepF = 0.2 / static_cast<double>(count);
    for (double f = nominal * 0.99; f <= nominal * 1.01; f += stepF) {
        const SineFit fit = FitSine(x, from, count, f);
        if (fit.Signal > bestSignal) bestSignal = fit.Signal, best = f;
    }
    double lo = best - stepF, hi = best + stepF;
    for (int i = 0; i < 30; ++i) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (FitSine(x, from, count, a).Signal > FitSine(x, from, count, b).Signal)
            hi = b;
        else
            lo = a;
    }
    const SineFit fit = FitSine(x, from, count, (lo + hi) / 2);
    return 10 * std::log10(fit.Signal / std::max(fit.Noise, 1e-30));
}

// The largest one-frame step within [at - 5 ms, at + 15 ms], as a percentage of the render's peak.
double LargestStep(const std::vector<double>& x, double at, uint32_t rate, double peak) {
    const long from = std::max(1L, static_cast<long>(at - 0.005 * rate));
    const long to = std::min(static_cast<long>(x.size()), static_cast<long>(at + 0.015 * rate));
    double step = 0;
    for (long i = from; i < to; ++i) step = std::max(step, std::fabs(x[i] - x[i - 1]));
    return peak > 0 ? 100 * step / peak : NAN;
}

struct Renderer {
    std::string Name;
    std::string Command;  // with {in} and {out}
};

std::string Expand(std::string command, const std::string& in, const std::string& out) {
    for (auto [key, value] : {std::pair<std::string, std::string>{"{in}", in}, {"{out}", out}})
        for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
    return command;
}

bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string build = ZSS_BUILD_DIR, cpus, keep;
    uint32_t rate = 44100;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) std::exit((std::fprintf(stderr, "%s needs a value\n", a.c_str()), 2));
            return argv[++i];
        };
        if (a == "--build") build = value();
        else if (a == "--rate") rate = static_cast<uint32_t>(std::atoi(value().c_str()));
        else if (a == "--cpus") cpus = value();
        else if (a == "--keep") keep = value();
        else {
            std::fprintf(stderr, "usage: bench_quality [--build DIR] [--rate HZ] [--cpus LIST] [--keep DIR]\n");
            return 2;
        }
    }
    char folder[] = "/tmp/zss-quality-XXXXXX";
    std::string dir = keep;
    if (dir.empty()) {
        if (mkdtemp(folder) == nullptr) return std::perror("mkdtemp"), 1;
        dir = folder;
    } else {
        ::mkdir(dir.c_str(), 0755);
    }
    const std::string sine = dir + "/sine.xm", cuts = dir + "/cuts.xm";
    if (!WriteFile(sine, XmWrite(SineSong())) || !WriteFile(cuts, XmWrite(CutSong())))
        return std::fprintf(stderr, "cannot write the fixtures in %s\n", dir.c_str()), 1;

    const std::string pin = cpus.empty() ? "" : "taskset -c " + cpus + " ";
    const std::string zss = pin + build + "/zssrender -r " + std::to_string(rate) + " ";
    std::vector<Renderer> renderers = {
        {"zss nearest", zss + "-o {out} {in}"},
        {"zss linear", zss + "--interpolation=linear -o {out} {in}"},
        {"zss cubic", zss + "--interpolation=cubic -o {out} {in}"},
        {"zss sinc", zss + "--interpolation=sinc -o {out} {in}"},
        {"zss sinc+ramp", zss + "--interpolation=sinc --ramping -o {out} {in}"},
    };
    if (OnPath("xmp")) renderers.push_back({"xmp", pin + "xmp -q -f " + std::to_string(rate) + " -o {out} {in}"});
    // openmpt123 names its file after the module; the command moves it.
    if (OnPath("openmpt123"))
        renderers.push_back({"openmpt123", pin + "openmpt123 -q --render --force --no-float --samplerate " +
                                               std::to_string(rate) + " {in} && mv {in}.wav {out}"});

    std::vector<std::vector<double>> snr(renderers.size()), steps(renderers.size());
    for (size_t r = 0; r < renderers.size(); ++r) {
        for (const std::string& fixture : {sine, cuts}) {
            const std::string out = fixture + "." + std::to_string(r) + ".wav";
            const std::string command = Expand(renderers[r].Command, fixture, out) + " >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "%s failed: %s\n", renderers[r].Name.c_str(), command.c_str());
                continue;
            }
            uint32_t fileRate = rate;
            const std::vector<double> x = ReadWavLeft(out, fileRate);
            if (fixture == sine) {
                const double rowFrames = fileRate * 2.5 / 125 * 5;
                for (int n = 0; n < 5; ++n) {
                    const double start = (n * SineRowsPerNote + 5) * rowFrames;  // half a second in
                    const double hz = 8363.0 * std::pow(2.0, (SineNotes[n] - note::C4) / 12.0) / 16;
                    snr[r].push_back(SineSnr(x, static_cast<size_t>(start), fileRate, hz / fileRate));
                }
            } else {
                double peak = 0;
                for (double v : x) peak = std::max(peak, std::fabs(v));
                const double rowFrames = fileRate * 2.5 / CutBpm * CutSpeed;
                for (size_t i = 1; i < std::size(NextNoteRows); ++i)
                    steps[r].push_back(LargestStep(x, NextNoteRows[i] * rowFrames, fileRate, peak));
                for (size_t i = 0; i < std::size(CutNoteRows); ++i)
                    steps[r].push_back(LargestStep(x, (CutNoteRows[i] + CutRowsAfter[i]) * rowFrames, fileRate, peak));
            }
        }
    }

    std::printf("Signal-to-noise of a 16-point sine loop, dB (16-bit output at %u Hz)\n%-24s", rate, "note");
    for (const Renderer& r : renderers) std::printf("%15s", r.Name.c_str());
    std::printf("\n");
    for (int n = 0; n < 5; ++n) {
        std::printf("%-24s", SineNames[n]);
        for (size_t r = 0; r < renderers.size(); ++r)
            std::printf("%15.1f", n < static_cast<int>(snr[r].size()) ? snr[r][n] : NAN);
        std::printf("\n");
    }
    std::printf("\nLargest one-frame step around a note change, %% of the peak (a slow sine: 0.23 %% by itself)\n%-24s",
                "change");
    for (const Renderer& r : renderers) std::printf("%15s", r.Name.c_str());
    std::printf("\n");
    const size_t changes = std::size(NextNoteRows) - 1 + std::size(CutNoteRows);
    std::vector<double> worst(renderers.size() * 2, 0);
    for (size_t c = 0; c < changes; ++c) {
        const bool byNote = c + 1 < std::size(NextNoteRows);
        char label[64];
        if (byNote)
            std::snprintf(label, sizeof label, "next note, row %u", NextNoteRows[c + 1]);
        else
            std::snprintf(label, sizeof label, "C00, row %u", CutNoteRows[c - 5] + CutRowsAfter[c - 5]);
        std::printf("%-24s", label);
        for (size_t r = 0; r < renderers.size(); ++r) {
            const double v = c < steps[r].size() ? steps[r][c] : NAN;
            std::printf("%15.2f", v);
            double& w = worst[2 * r + (byNote ? 0 : 1)];
            w = std::max(w, v);
        }
        std::printf("\n");
    }
    for (int kind = 0; kind < 2; ++kind) {
        std::printf("%-24s", kind == 0 ? "largest, next note" : "largest, C00");
        for (size_t r = 0; r < renderers.size(); ++r) std::printf("%15.2f", worst[2 * r + kind]);
        std::printf("\n");
    }
    if (keep.empty()) {
        std::string command = "rm -rf '" + dir + "'";
        std::system(command.c_str());
    }
    return 0;
}
