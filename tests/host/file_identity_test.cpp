// Two names of one file, however they reach it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/file_identity.h"

namespace {

// Makes an empty folder for the running test, named after the process and the test, and first
// removes anything an earlier run left under that name. The "sub" folder must exist for the path
// sub/../song.xm to resolve.
std::string Folder() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("zss-host-" + std::to_string(::getpid()) + "-" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "sub");
    return dir.string();
}

TEST(FileIdentity, LinksAreTheSameFileCopiesAreNot) {
    std::string dir = Folder();
    std::ofstream(dir + "/song.xm") << "module";
    // Same bytes as song.xm but a file of its own, so comparing contents would wrongly call them
    // the same.
    std::ofstream(dir + "/copy.xm") << "module";
    std::filesystem::create_symlink(dir + "/song.xm", dir + "/symlink.wav");
    // A relative link target is resolved from the link's own folder, so this reaches song.xm
    // through two links.
    std::filesystem::create_symlink("symlink.wav", dir + "/chain.wav");
    std::filesystem::create_hard_link(dir + "/song.xm", dir + "/hardlink.wav");
    std::filesystem::create_symlink(dir + "/nowhere.xm", dir + "/dangling.wav");
    struct Case {
        const char* Other;
        bool Same;
    };
    const Case cases[] = {
        {"song.xm", true},      {"sub/../song.xm", true}, {"symlink.wav", true}, {"chain.wav", true},
        {"hardlink.wav", true}, {"copy.xm", false},       {"dangling.wav", false}, {"missing.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Other);
        EXPECT_EQ(ZSS_SameFile((dir + "/song.xm").c_str(), (dir + "/" + c.Other).c_str()), c.Same);
    }

    // The module noted is found through any of its names, under the name it was read by.
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/song.xm").c_str(), &info), 0);
    // Noted under the bare name, not the full path, so the lookups below must return exactly
    // "song.xm" whichever link led there.
    ZSS_NoteModuleFile("song.xm", info);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Other);
        struct stat other {};
        // The dangling link and the missing file have no identity to look up.
        if (::stat((dir + "/" + c.Other).c_str(), &other) != 0) continue;
        const char* module = ZSS_ModuleFileAt(other);
        EXPECT_STREQ(module, c.Same ? "song.xm" : nullptr);
    }
}

}  // namespace
