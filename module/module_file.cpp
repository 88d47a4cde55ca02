// Reading a module file whole into memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "module/loader.h"
#include "platform/host/file_identity.h"

// Larger than any module a tracker writes; a bigger file is not read at all.
static constexpr off_t kMaxModuleFileSize = off_t{256} << 20;
// Enough for every loader to recognise its format before the whole file is read.

static bool ReadFully(int fd, uint8_t* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(fd, buffer + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads the open file whole and builds the module from it; a refusal records its reason.
static bool LoadOpenFile(int fd, const char* path, ZSS_Module*& module) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return ZSS_RefuseLoad(std::string("cannot read the file: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return ZSS_RefuseLoad("not a regular file");
    // Whatever the program writes from now on (a recording) must not land on this file.
    ZSS_NoteModuleFile(path, info);
    if (info.st_size == 0) return ZSS_RefuseLoad("the file is empty");
    if (info.st_size > kMaxModuleFileSize) return ZSS_RefuseLoad("the file is larger than 256 MB");
    std::size_t size = static_cast<std::size_t>(info.st_size);
    uint8_t prefix[ZSS_IDENTIFY_BYTES];
    std::size_t prefixSize = size < ZSS_IDENTIFY_BYTES ? size : ZSS_IDENTIFY_BYTES;
    if (!ReadFully(fd, prefix, prefixSize)) return ZSS_RefuseLoad("cannot read the file");
    if (!ZSS_LoaderKnows(prefix, prefixSize)) return ZSS_RefuseLoad("no loader knows the file's format");
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return ZSS_RefuseLoad("out of memory");
    bool result = ReadFully(fd, buffer, size) ? ZSS_LoadModuleFromMemory(buffer, size, module)
                                              : ZSS_RefuseLoad("cannot read the file");
    std::free(buffer);
    return result;
}

bool ZSS_LoadModule(const ZSS_Text& fileName, ZSS_Module*& module) {
    ZSS_LoadFailure.Clear();
    ZSS_LoadShortfall.Clear();
    if (!ZSS_LoadersReady) return ZSS_RefuseLoad("no module loaders are registered");
    std::string path(fileName.View());
    // Non-blocking, so that opening a FIFO does not wait for a writer; only regular files are read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ZSS_RefuseLoad(std::string("cannot open the file: ") + std::strerror(errno));
    bool result = LoadOpenFile(fd, path.c_str(), module);
    ::close(fd);
    return result;
}
