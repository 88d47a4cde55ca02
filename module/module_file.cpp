// Reading a module file whole into memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "module/load_error.h"
#include "module/loader.h"
#include "platform/host/file_identity.h"

// Larger than any module a tracker writes; a bigger file is not read at all.
static constexpr off_t kMaxModuleFileSize = off_t{256} << 20;
// Enough for every loader to recognise its format before the whole file is read.
static constexpr std::size_t kIdentifyBytes = 64;

static bool ReadFully(int fd, uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // A file that shrank while it was read is cut short.
        if (n == 0) return ZSS_RefuseLoad(ZSS_LoadError::CutShort);
        if (n < 0) return ZSS_RefuseLoad(ZSS_LoadError::Unreadable, errno);
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Some loader knows the file from its first bytes; a large file of another kind is not read.
static bool SomeLoaderKnows(const uint8_t* prefix, std::size_t size) {
    bool known = false;
    for (uint32_t i = 1; i <= ZSS_LoaderCount && !known; ++i) {
        ZSS_LoaderList[i]->Source = prefix;
        ZSS_LoaderList[i]->SourceSize = size;
        known = ZSS_LoaderList[i]->Identify();
        ZSS_LoaderList[i]->Source = nullptr;
        ZSS_LoaderList[i]->SourceSize = 0;
    }
    return known;
}

// Why a file that opened cannot be read as a module, before its bytes are read.
static bool Readable(const struct stat& info) {
    if (!S_ISREG(info.st_mode)) return ZSS_RefuseLoad(ZSS_LoadError::NotRegularFile);
    if (info.st_size == 0) return ZSS_RefuseLoad(ZSS_LoadError::Empty);
    if (info.st_size > kMaxModuleFileSize) return ZSS_RefuseLoad(ZSS_LoadError::TooLarge);
    return true;
}

bool ZSS_LoadModule(const ZSS_Text& fileName, ZSS_Module*& module) {
    ZSS_ClearLoadError();
    if (!ZSS_LoadersReady) return ZSS_RefuseLoad(ZSS_LoadError::NoLoaders);
    std::string path(fileName.View());
    // Non-blocking, so that opening a FIFO does not wait for a writer; only regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ZSS_RefuseLoad(ZSS_LoadError::Unreadable, errno);
    struct stat info {};
    bool result = false;
    if (::fstat(fd, &info) != 0) {
        ZSS_RefuseLoad(ZSS_LoadError::Unreadable, errno);
    } else if (S_ISREG(info.st_mode)) {
        // Whatever the program writes from now on (a recording) must not land on this file.
        ZSS_NoteModuleFile(path.c_str(), info);
    }
    if (ZSS_LastLoadError() == ZSS_LoadError::None && Readable(info)) {
        std::size_t size = static_cast<std::size_t>(info.st_size);
        uint8_t prefix[kIdentifyBytes];
        std::size_t prefixSize = size < kIdentifyBytes ? size : kIdentifyBytes;
        if (ReadFully(fd, prefix, prefixSize)) {
            if (!SomeLoaderKnows(prefix, prefixSize)) {
                ZSS_RefuseLoad(ZSS_LoadError::NotExtendedModule);
            } else if (uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size)); buffer == nullptr) {
                ZSS_RefuseLoad(ZSS_LoadError::OutOfMemory);
            } else {
                if (ReadFully(fd, buffer, size)) result = ZSS_LoadModuleFromMemory(buffer, size, module);
                std::free(buffer);
            }
        }
    }
    ::close(fd);
    return result;
}
