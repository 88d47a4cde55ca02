// What the player plays, kept as digests of zssrender's voices trace under both rules: per tick, each
// voice's sample, rate, period, final volume and panning and play position as the device gets them,
// and a hash of the tick's 44.1 kHz 16-bit output. One short hash per order played, for every real
// module (two minutes) and for the fixtures of golden_fixtures.cpp (until they repeat); a few
// fixtures keep their whole trace as text, so that a failure names its tick and field. Any change in
// what is heard shows here; a deliberate one rewrites the digests in the same commit
// (ZSS_GOLDEN_UPDATE=1 runs the tests in writing mode). Modules the digest file does not name are
// new to it and only reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/golden_fixtures.h"
#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* DigestFile = ZSS_SOURCE_DIR "/tests/render/golden_traces.txt";
constexpr const char* ReadableFolder = ZSS_SOURCE_DIR "/tests/render/golden";
const char* const RuleNames[] = {"system", "ft2"};

bool Updating() { return std::getenv("ZSS_GOLDEN_UPDATE") != nullptr; }

uint32_t Fnv1a(const std::string& text, uint32_t hash = 2166136261u) {
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Hex(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The voices trace's tick lines of zssrender on `module` under `rules`; `seconds` 0 renders until
// the song repeats.
std::vector<std::string> TraceLines(const fs::path& module, const char* rules, int seconds) {
    const std::string tracePath = testing::TempDir() + "zss-golden-" + std::to_string(::getpid()) + ".trace";
    ChildCommand command;
    command.Arguments = {ZSSRENDER, "--trace=voices", std::string("--rules=") + rules, "-o", "/dev/null"};
    if (seconds > 0) command.Arguments.insert(command.Arguments.end(), {"--seconds", std::to_string(seconds)});
    command.Arguments.push_back(module.string());
    command.ErrPath = tracePath;
    const ChildEnd end = RunChild(command, 600);
    std::vector<std::string> lines;
    std::ifstream trace(tracePath);
    for (std::string line; std::getline(trace, line);)
        if (line.rfind("tick=", 0) == 0) lines.push_back(line);
    std::remove(tracePath.c_str());
    if (!end.Exited || end.Code != 0) lines.insert(lines.begin(), "zssrender failed");
    return lines;
}

// One hash per stretch of ticks in one order, in the order played. The tick count goes on through
// every order: the rest of the line is the play.
std::string Digest(const std::vector<std::string>& lines) {
    std::string digest, order;
    uint32_t hash = 2166136261u;
    bool open = false;
    for (const std::string& line : lines) {
        const std::size_t ord = line.find(" ord=");
        if (ord == std::string::npos) return line;
        const std::size_t orderEnd = line.find(' ', ord + 1);
        const std::string thisOrder = line.substr(ord + 5, orderEnd - ord - 5);
        if (open && thisOrder != order) {
            digest += order + ":" + Hex(hash) + " ";
            hash = 2166136261u;
        }
        order = thisOrder;
        open = true;
        hash = Fnv1a(line.substr(ord), hash);
    }
    if (open) digest += order + ":" + Hex(hash);
    return digest;
}

using DigestMap = std::map<std::string, std::string>;

// "NAME RULES" to the digest.
DigestMap ReadDigests() {
    DigestMap digests;
    std::ifstream in(DigestFile);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t first = line.find(' ');
        const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos) continue;
        // Lines of another form (older digests) are dropped at the next writing.
        const std::string rules = line.substr(first + 1, second - first - 1);
        if (rules != "system" && rules != "ft2") continue;
        digests[line.substr(0, second)] = line.substr(second + 1);
    }
    return digests;
}

// In writing mode the digests of each test are merged into the file, keeping the other tests'.
void WriteDigests(const DigestMap& update) {
    DigestMap all = ReadDigests();
    for (const auto& [key, digest] : update) all[key] = digest;
    std::ofstream out(DigestFile);
    out << "# zssrender --trace=voices under each rules (real modules two minutes, fixtures until they repeat):\n"
           "# NAME RULES, then per order played the order and a hash of its ticks\n";
    for (const auto& [key, digest] : all) out << key << " " << digest << "\n";
}

// The first order entry that plays otherwise.
std::string FirstDifference(const std::string& kept, const std::string& now) {
    std::istringstream a(kept), b(now);
    std::string was, is;
    while (a >> was && b >> is && was == is) {
    }
    return "plays otherwise from order entry " + was + " (now " + is + ")";
}

struct Job {
    std::string Key;  // NAME RULES
    fs::path Module;
    const char* Rules;
    int Seconds;
};

// Runs every job and compares its digest with the file's, or records it in writing mode.
void CheckDigests(const std::vector<Job>& jobs) {
    if (Updating()) {
        DigestMap update;
        for (const Job& job : jobs) update[job.Key] = Digest(TraceLines(job.Module, job.Rules, job.Seconds));
        WriteDigests(update);
        GTEST_SKIP() << "digests written to " << DigestFile;
    }
    const DigestMap digests = ReadDigests();
    ASSERT_FALSE(digests.empty()) << DigestFile << " is missing: run with ZSS_GOLDEN_UPDATE=1";
    unsigned unknown = 0;
    for (const Job& job : jobs) {
        const auto kept = digests.find(job.Key);
        if (kept == digests.end()) {
            ++unknown;
            continue;
        }
        const std::string now = Digest(TraceLines(job.Module, job.Rules, job.Seconds));
        if (now != kept->second) ADD_FAILURE() << job.Key << ": " << FirstDifference(kept->second, now);
    }
    if (unknown > 0) std::printf("%u traces have no digest yet\n", unknown);
}

std::vector<fs::path> RealModules() {
    std::vector<fs::path> modules;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") modules.push_back(entry.path());
    std::sort(modules.begin(), modules.end());
    return modules;
}

void CheckRealModules(const char* rules) {
    const std::vector<fs::path> modules = RealModules();
    if (modules.empty()) GTEST_SKIP() << "no real modules in " ZSS_XM_FOLDER;
    std::vector<Job> jobs;
    for (const fs::path& m : modules) jobs.push_back({m.filename().string() + " " + rules, m, rules, 120});
    CheckDigests(jobs);
}

// The fixtures as files in the test's temporary folder.
class GoldenFixtureFiles : public testing::Test {
protected:
    void SetUp() override {
        for (const GoldenFixture& f : GoldenFixtures()) {
            // Of this process alone: ctest runs the tests of this file side by side.
            const fs::path path =
                fs::path(testing::TempDir()) / ("zss-golden-" + std::to_string(::getpid()) + "-" + f.Name + ".xm");
            const std::vector<uint8_t> image = XmWrite(f.Song);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                        static_cast<std::streamsize>(image.size()));
            Files.push_back({f.Name, path, f.Readable});
        }
    }
    void TearDown() override {
        for (const File& f : Files) fs::remove(f.Path);
    }
    struct File {
        std::string Name;
        fs::path Path;
        bool Readable;
    };
    std::vector<File> Files;
};

// The name of field `index` (from 0) of a trace line's words: the head's `name=` fields, then each
// channel's.
std::string FieldName(const std::string& word, std::size_t channel, std::size_t field) {
    static const char* const ChannelFields[] = {"sample", "rate", "period", "volume", "panning", "position"};
    if (word.empty() || word[0] != '|') return word.substr(0, word.find('='));
    if (field >= std::size(ChannelFields)) return "channel " + std::to_string(channel) + "'s voice";
    return "channel " + std::to_string(channel) + "'s " + ChannelFields[field];
}

// Where two trace lines differ, by tick and field.
std::string LineDifference(const std::string& kept, const std::string& now) {
    std::istringstream a(kept), b(now);
    std::string was, is, tick;
    std::size_t channel = 0;
    while (a >> was) {
        if (!(b >> is)) return "the line ends early: " + now;
        if (was.rfind("tick=", 0) == 0) tick = was;
        const bool isChannel = !was.empty() && was[0] == '|';
        if (was != is) {
            if (!isChannel) return tick + ": " + FieldName(was, 0, 0) + " was " + was + ", now " + is;
            // A channel's fields, comma-separated.
            std::istringstream fa(was.substr(1)), fb(is.substr(1));
            std::string x, y;
            for (std::size_t field = 0;; ++field) {
                const bool moreA = static_cast<bool>(std::getline(fa, x, ','));
                const bool moreB = static_cast<bool>(std::getline(fb, y, ','));
                if (!moreA && !moreB) break;
                if (!moreA || !moreB || x != y)
                    return tick + ": " + FieldName(was, channel, moreA && moreB ? field : 99) + " was " +
                           (moreA ? x : "silent") + ", now " + (moreB ? y : "silent");
            }
        }
        if (isChannel) ++channel;
    }
    return tick + ": the line goes on: " + now;
}
}  // namespace

TEST(GoldenTraces, EveryRealModulePlaysAsItsDigestSaysUnderTheSystemsRules) { CheckRealModules("system"); }

TEST(GoldenTraces, EveryRealModulePlaysAsItsDigestSaysUnderFt2sRules) { CheckRealModules("ft2"); }

TEST_F(GoldenFixtureFiles, EveryFixturePlaysAsItsDigestSaysUnderBothRules) {
    std::vector<Job> jobs;
    for (const File& f : Files)
        for (const char* rules : RuleNames) jobs.push_back({"fixture-" + f.Name + " " + rules, f.Path, rules, 0});
    CheckDigests(jobs);
}

// The whole trace of a few fixtures, line by line.
TEST_F(GoldenFixtureFiles, ReadableFixturesPlayTickByTickAsKept) {
    unsigned checked = 0;
    for (const File& f : Files) {
        if (!f.Readable) continue;
        for (const char* rules : RuleNames) {
            const fs::path kept = fs::path(ReadableFolder) / (f.Name + "." + rules + ".trace");
            const std::vector<std::string> now = TraceLines(f.Path, rules, 0);
            if (Updating()) {
                fs::create_directories(ReadableFolder);
                std::ofstream out(kept);
                for (const std::string& line : now) out << line << "\n";
                continue;
            }
            std::ifstream in(kept);
            ASSERT_TRUE(in.good()) << kept << " is missing: run with ZSS_GOLDEN_UPDATE=1";
            std::vector<std::string> was;
            for (std::string line; std::getline(in, line);) was.push_back(line);
            ++checked;
            for (std::size_t i = 0; i < std::max(was.size(), now.size()); ++i) {
                if (i < was.size() && i < now.size() && was[i] == now[i]) continue;
                ADD_FAILURE() << f.Name << " under " << rules << "'s rules, "
                              << (i >= now.size()   ? "ends early at line " + std::to_string(i + 1)
                                  : i >= was.size() ? "goes on past its end: " + now[i]
                                                    : LineDifference(was[i], now[i]));
                break;
            }
        }
    }
    if (Updating()) GTEST_SKIP() << "traces written to " << ReadableFolder;
    EXPECT_GT(checked, 0u);
}
