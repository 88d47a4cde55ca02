// Many songs at once: each on an engine of its own, rendered on its own thread, gives zssrender's
// very bytes for its module, under either rules, also while other songs close and open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/library/library_fixture.h"

namespace fs = std::filesystem;

namespace {
constexpr unsigned Seconds = 20;
constexpr std::size_t Frames = 44100u * Seconds;
const Output Stereo{44100, 2, 16};

// Eight real modules of different names, the largest first, or none without the folder.
std::vector<std::string> EightModules() {
    std::vector<fs::path> all;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(ZSS_XM_FOLDER, ignored))
        if (entry.path().extension() == ".xm") all.push_back(entry.path());
    std::sort(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) {
        return fs::file_size(a) != fs::file_size(b) ? fs::file_size(a) > fs::file_size(b) : a < b;
    });
    std::vector<std::string> picked;
    for (const fs::path& p : all)
        if (picked.size() < 8) picked.push_back(p.string());
    if (picked.size() < 8) picked.clear();
    return picked;
}

std::string Reference(const std::string& module, int rules) {
    return ZssrenderRaw(module, "-s " + std::to_string(Seconds) + (rules == ZSS_RULES_FT2 ? " --rules=ft2" : ""));
}

zss_song Open(const std::string& module, int rules) {
    zss_song song = 0;
    EXPECT_EQ(zss_open_file(module.c_str(), &song), ZSS_OK) << module << ": " << zss_last_error();
    EXPECT_EQ(zss_set_rules(song, rules), ZSS_OK) << zss_last_error();
    EXPECT_EQ(zss_set_loop(song, 1), ZSS_OK) << zss_last_error();
    return song;
}

class ManySongs : public testing::TestWithParam<int> {};
}  // namespace

TEST_P(ManySongs, EightAtOnceEachOnItsThreadGiveZssrendersBytes) {
    const std::vector<std::string> modules = EightModules();
    if (modules.empty()) GTEST_SKIP() << "fewer than eight real modules in " ZSS_XM_FOLDER;
    const int rules = GetParam();
    std::vector<zss_song> songs;
    for (const std::string& m : modules) songs.push_back(Open(m, rules));
    std::vector<std::string> pcm(songs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < songs.size(); ++i)
        threads.emplace_back([&, i] { pcm[i] = RenderAll(songs[i], Stereo, 1000 + 337 * i, Frames); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_TRUE(pcm[i] == Reference(modules[i], rules)) << modules[i];
        EXPECT_EQ(zss_close(songs[i]), ZSS_OK);
    }
}

// While seven songs render, the eighth is closed part-way and a ninth opened and rendered.
TEST_P(ManySongs, OneClosesAndAnotherOpensWhileTheRestRender) {
    const std::vector<std::string> modules = EightModules();
    if (modules.empty()) GTEST_SKIP() << "fewer than eight real modules in " ZSS_XM_FOLDER;
    const int rules = GetParam();
    std::vector<zss_song> songs;
    for (std::size_t i = 0; i < 7; ++i) songs.push_back(Open(modules[i], rules));
    std::vector<std::string> pcm(7);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 7; ++i)
        threads.emplace_back([&, i] { pcm[i] = RenderAll(songs[i], Stereo, 4096, Frames); });

    zss_song leaving = Open(modules[7], rules);
    std::string part = RenderAll(leaving, Stereo, 2048, Frames / 4);
    EXPECT_EQ(zss_close(leaving), ZSS_OK);
    EXPECT_EQ(zss_render(leaving, part.data(), 1), ZSS_ERROR_NOT_OPEN);
    zss_song arriving = Open(modules[0], rules);
    std::string whole = RenderAll(arriving, Stereo, 3000, Frames);
    EXPECT_EQ(zss_close(arriving), ZSS_OK);

    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(part == Reference(modules[7], rules).substr(0, part.size())) << modules[7];
    EXPECT_TRUE(whole == Reference(modules[0], rules)) << modules[0];
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(pcm[i] == Reference(modules[i], rules)) << modules[i];
        EXPECT_EQ(zss_close(songs[i]), ZSS_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(Library, ManySongs, testing::Values(ZSS_RULES_SYSTEM, ZSS_RULES_FT2),
                         [](const testing::TestParamInfo<int>& rules) {
                             return rules.param == ZSS_RULES_FT2 ? std::string("Ft2") : std::string("System");
                         });

// A close from another thread while a render of the same song runs waits for it: the render
// ends whole or finds the song closed, and nothing is read after it is freed.
TEST(SongLock, ACloseWaitsForARenderInProgress) {
    XmSong short_song = ShortSong();
    std::vector<uint8_t> image = Image(short_song);
    for (int round = 0; round < 20; ++round) {
        zss_song song = 0;
        ASSERT_EQ(zss_open_memory(image.data(), image.size(), &song), ZSS_OK) << zss_last_error();
        ASSERT_EQ(zss_set_loop(song, 1), ZSS_OK);
        std::vector<uint8_t> buffer(44100 * 4);
        long got = 0;
        std::thread renderer([&] {
            for (int i = 0; i < 50 && got >= 0; ++i) got = zss_render(song, buffer.data(), 44100);
        });
        std::thread jumper([&] {
            for (int i = 0; i < 50; ++i) zss_jump(song, static_cast<unsigned>(i % 2));
        });
        EXPECT_EQ(zss_close(song), ZSS_OK);
        renderer.join();
        jumper.join();
        EXPECT_TRUE(got == 44100 || got == ZSS_ERROR_NOT_OPEN) << got;
    }
}
