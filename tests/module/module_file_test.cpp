// Reading module files: only regular files of a sane size that some loader recognises are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/engine.h"
#include "module_fixtures.h"

namespace fs = std::filesystem;

// Adds a scratch folder to the fixture. The process id in its name keeps test processes that run
// at the same time out of each other's files.
class ModuleFile : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        Folder = fs::temp_directory_path() / ("zss-module-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    // The permissions of locked.xm are restored before the folder is removed. Errors go into
    // `ignored` because a test need not have written that file.
    void TearDown() override {
        ModuleTest::TearDown();
        std::error_code ignored;
        fs::permissions(Folder / "locked.xm", fs::perms::owner_all, ignored);
        fs::remove_all(Folder, ignored);
    }
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path path = Folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    bool LoadFile(const fs::path& path) {
        ZSS_Text name;
        name.Assign(path.string());
        return ZSS_LoadModule(name, Module);
    }
    fs::path Folder;
};

TEST_F(ModuleFile, LoadsAModuleFileSilently) {
    ASSERT_TRUE(LoadFile(Write("song.xm", XmWrite(SmallSong()))));
    EXPECT_TRUE(ZSS_IsModule(Module));
    EXPECT_EQ(Module->InstrumentCount, 2);
    EXPECT_EQ(Output, "");
}

TEST_F(ModuleFile, RefusesWhatIsNoModuleFile) {
    std::vector<uint8_t> text(100000, 'x');
    fs::path big = Folder / "big.xm";
    {
        // A sparse file far beyond any module, beginning with the identification text.
        std::vector<uint8_t> head = XmWrite(SmallSong());
        Write("big.xm", head);
        // Grows the file to 2^31 bytes, eight times the 256 MB limit, without writing them. The
        // valid head leaves the size as the ground for refusal.
        fs::resize_file(big, uintmax_t{1} << 31);
    }
    ::mkfifo((Folder / "fifo.xm").c_str(), 0600);
    // /dev/zero never ends and a FIFO without a writer can block whoever opens it, so both have to
    // be recognised as no regular files before any ordinary reading. The reasons are compared word
    // for word.
    const struct {
        fs::path Path;
        const char* Reason;
    } cases[] = {
        {Write("empty.xm", {}), "the file is empty"},
        {Write("text.xm", text), "no loader knows the file's format"},
        {Folder, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {Folder / "fifo.xm", "not a regular file"},
        {Folder / "missing.xm", "cannot open the file: No such file or directory"},
        {big, "the file is larger than 256 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.string());
        EXPECT_FALSE(LoadFile(c.Path));
        EXPECT_EQ(Module, nullptr);
        EXPECT_EQ(ZSS_Loaders().Failure.View(), c.Reason);
    }
    EXPECT_EQ(Output, "");
    // A file read whole gets the loader's reason.
    std::vector<uint8_t> cut = XmWrite(SmallSong());
    // 200 bytes hold the identification text but not the whole header, so the loader is chosen and
    // then names the reason itself.
    cut.resize(200);
    EXPECT_FALSE(LoadFile(Write("header.xm", cut)));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "the file header is cut short");
    ASSERT_TRUE(LoadFile(Write("song.xm", XmWrite(SmallSong()))));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "");
}

TEST_F(ModuleFile, RefusesAnUnreadableFile) {
    fs::path path = Write("locked.xm", XmWrite(SmallSong()));
    fs::permissions(path, fs::perms::none);
    // A privileged user can read the file even with no permission bits set, and the refusal could
    // not be seen then.
    if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that read any file";
    EXPECT_FALSE(LoadFile(path));
    EXPECT_EQ(ZSS_Loaders().Failure.View(), "cannot open the file: Permission denied");
}
