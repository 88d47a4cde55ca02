// Reading module files: only regular files of a sane size that some loader recognises are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "module/load_error.h"
#include "module_fixtures.h"

namespace fs = std::filesystem;

class ModuleFile : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        Folder = fs::temp_directory_path() / ("zss-module-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override {
        ModuleTest::TearDown();
        std::error_code ignored;
        fs::permissions(Folder / "locked.xm", fs::perms::owner_all, ignored);
        fs::remove_all(Folder, ignored);
    }
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        fs::path path = Folder / name;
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
        fs::resize_file(big, uintmax_t{1} << 31);
    }
    ::mkfifo((Folder / "fifo.xm").c_str(), 0600);
    const std::vector<uint8_t> song = XmWrite(SmallSong());
    // Each refusal keeps its reason for the program's message.
    const std::pair<fs::path, ZSS_LoadError> cases[] = {
        {Write("empty.xm", {}), ZSS_LoadError::Empty},
        {Write("text.xm", text), ZSS_LoadError::NotExtendedModule},
        {Folder, ZSS_LoadError::NotRegularFile},
        {"/dev/zero", ZSS_LoadError::NotRegularFile},
        {Folder / "fifo.xm", ZSS_LoadError::NotRegularFile},
        {Folder / "missing.xm", ZSS_LoadError::Unreadable},
        {big, ZSS_LoadError::TooLarge},
        {Write("cut.xm", std::vector<uint8_t>(song.begin(), song.begin() + 100)), ZSS_LoadError::CutShort},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(LoadFile(path));
        EXPECT_EQ(Module, nullptr);
        EXPECT_EQ(ZSS_LastLoadError(), reason);
        EXPECT_EQ(ZSS_LastLoadSystemError(), reason == ZSS_LoadError::Unreadable ? ENOENT : 0);
    }
    EXPECT_EQ(Output, "");
    ASSERT_TRUE(LoadFile(Write("song.xm", XmWrite(SmallSong()))));
    EXPECT_EQ(ZSS_LastLoadError(), ZSS_LoadError::None);
}

TEST_F(ModuleFile, RefusesAnUnreadableFile) {
    fs::path path = Write("locked.xm", XmWrite(SmallSong()));
    fs::permissions(path, fs::perms::none);
    if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running with rights that read any file";
    EXPECT_FALSE(LoadFile(path));
    EXPECT_EQ(ZSS_LastLoadError(), ZSS_LoadError::Unreadable);
    EXPECT_EQ(ZSS_LastLoadSystemError(), EACCES);
}
