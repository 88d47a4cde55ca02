// Reading a module file whole into memory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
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

// A refusal that names the system's reason; formatted in place, so that it needs no memory.
static bool RefuseWithErrno(const char* what, int error) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "%s: %s", what, std::strerror(error));
    return ZSS_RefuseLoad(reason, ZSS_LoadFailureKind::File);
}

// Reads the open file whole and builds the module from it; a refusal records its reason.
static bool LoadOpenFile(int fd, const char* path, ZSS_Module*& module) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return RefuseWithErrno("cannot read the file", errno);
    if (!S_ISREG(info.st_mode)) return ZSS_RefuseLoad("not a regular file", ZSS_LoadFailureKind::File);
    // Whatever the players write from now on (a recording) must not land on this file; a song
    // of the C interface writes no file, and the note is the process's one.
    if (&ZSS_CurrentEngine() == &ZSS_DefaultEngine) ZSS_NoteModuleFile(path, info);
    if (info.st_size == 0) return ZSS_RefuseLoad("the file is empty", ZSS_LoadFailureKind::Format);
    if (info.st_size > kMaxModuleFileSize) return ZSS_RefuseLoad("the file is larger than 256 MB");
    std::size_t size = static_cast<std::size_t>(info.st_size);
    uint8_t prefix[ZSS_IDENTIFY_BYTES];
    std::size_t prefixSize = size < ZSS_IDENTIFY_BYTES ? size : ZSS_IDENTIFY_BYTES;
    if (!ReadFully(fd, prefix, prefixSize)) return ZSS_RefuseLoad("cannot read the file", ZSS_LoadFailureKind::File);
    if (!ZSS_LoaderKnows(prefix, prefixSize)) return ZSS_RefuseLoad("no loader knows the file's format", ZSS_LoadFailureKind::Format);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return ZSS_RefuseLoadForMemory();
    bool result = ReadFully(fd, buffer, size) ? ZSS_LoadModuleFromMemory(buffer, size, module)
                                              : ZSS_RefuseLoad("cannot read the file", ZSS_LoadFailureKind::File);
    std::free(buffer);
    return result;
}

bool ZSS_LoadModule(const ZSS_Text& fileName, ZSS_Module*& module) {
    ZSS_Loaders().Failure.Clear();
    ZSS_Loaders().Shortfall.Clear();
    if (!ZSS_Loaders().Ready) return ZSS_RefuseLoad("no module loaders are registered");
    char path[sizeof fileName.Chars + 1];
    std::memcpy(path, fileName.Chars, fileName.Length);
    path[fileName.Length] = '\0';
    // Non-blocking, so that opening a FIFO does not wait for a writer; only regular files are read.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return RefuseWithErrno("cannot open the file", errno);
    bool result = LoadOpenFile(fd, path, module);
    ::close(fd);
    return result;
}
