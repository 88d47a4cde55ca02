// The player's behaviour on every real module, kept as a digest of zssrender's tick trace: one
// short hash per order played over the first two minutes. Any change in what the player does shows
// here; a deliberate one rewrites the digests in the same commit (ZSS_GOLDEN_UPDATE=1 runs the test
// in writing mode). Modules the digest file does not name are new to it and only reported.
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

#include "tests/support/child_process.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* DigestFile = ZSS_SOURCE_DIR "/tests/render/golden_traces.txt";

uint32_t Fnv1a(const std::string& text, uint32_t hash = 2166136261u) {
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    return hash;
}

std::string Hex(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// One hash per stretch of ticks in one order, in the order played.
std::string TraceDigest(const fs::path& module) {
    const std::string tracePath = testing::TempDir() + "zss-golden-" + std::to_string(::getpid()) + ".trace";
    ChildCommand command;
    command.Arguments = {ZSSRENDER, "--trace", "--seconds", "120", "-o", "-", module.string()};
    command.ErrPath = tracePath;
    RunChild(command, 600);
    FILE* trace = std::fopen(tracePath.c_str(), "r");
    if (trace == nullptr) return "cannot run zssrender";
    std::string digest, order, line;
    uint32_t hash = 2166136261u;
    bool open = false;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, trace) != nullptr) {
        line = buffer;
        if (line.rfind("tick=", 0) != 0) continue;
        // The tick count itself goes on through every order; the rest of the line is the play.
        const std::size_t ord = line.find(" ord=");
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
    std::fclose(trace);
    std::remove(tracePath.c_str());
    if (open) digest += order + ":" + Hex(hash);
    return digest;
}

std::map<std::string, std::string> ReadDigests() {
    std::map<std::string, std::string> digests;
    std::ifstream in(DigestFile);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (line.empty() || line[0] == '#' || space == std::string::npos) continue;
        digests[line.substr(0, space)] = line.substr(space + 1);
    }
    return digests;
}
}  // namespace

TEST(GoldenTraces, EveryRealModulePlaysAsItsDigestSays) {
    std::vector<fs::path> modules;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") modules.push_back(entry.path());
    if (modules.empty()) GTEST_SKIP() << "no real modules in " ZSS_XM_FOLDER;
    std::sort(modules.begin(), modules.end());

    if (std::getenv("ZSS_GOLDEN_UPDATE") != nullptr) {
        std::ofstream out(DigestFile);
        out << "# zssrender --trace, two minutes: per order played, the order and a hash of its ticks\n";
        for (const fs::path& m : modules) out << m.filename().string() << " " << TraceDigest(m) << "\n";
        GTEST_SKIP() << "digests written to " << DigestFile;
    }

    const std::map<std::string, std::string> digests = ReadDigests();
    ASSERT_FALSE(digests.empty()) << DigestFile << " is missing: run with ZSS_GOLDEN_UPDATE=1";
    unsigned unknown = 0;
    for (const fs::path& m : modules) {
        const auto kept = digests.find(m.filename().string());
        if (kept == digests.end()) {
            ++unknown;
            continue;
        }
        const std::string now = TraceDigest(m);
        if (now == kept->second) continue;
        // Name the first order that plays otherwise.
        std::istringstream a(kept->second), b(now);
        std::string was, is;
        while (a >> was && b >> is && was == is) {
        }
        ADD_FAILURE() << m.filename().string() << ": plays otherwise from order entry " << was << " (now " << is << ")";
    }
    if (unknown > 0) std::printf("%u real modules have no digest yet\n", unknown);
}
