#include "platform/audio/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/file_identity.h"
#include "platform/host/printable.h"

static int Refuse(std::string* refusal, const std::string& why, int fd = -1) {
    if (refusal != nullptr) *refusal = why;
    if (fd >= 0) ::close(fd);
    return -1;
}

extern const char* const ZSS_AudioFileExists = "the file exists";

int ZSS_AudioOpenOutputFile(const char* path, std::string* refusal, bool keepExisting) {
    const char* const notRegular = "not a regular file";
    struct stat info {};
    // A FIFO or device is never opened: its open may block, or have effects of its own.
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return Refuse(refusal, notRegular);
    const int create = keepExisting ? O_CREAT | O_EXCL : O_CREAT;
    int fd = ::open(path, O_WRONLY | create | O_NONBLOCK | O_CLOEXEC, 0666);
    // EEXIST under O_EXCL: the name is taken (a symbolic link too, wherever it points).
    if (fd < 0 && keepExisting && errno == EEXIST) return Refuse(refusal, ZSS_AudioFileExists);
    // ENXIO: a FIFO without a reader that appeared since the check.
    if (fd < 0) return Refuse(refusal, errno == ENXIO ? notRegular : std::strerror(errno));
    if (::fstat(fd, &info) != 0) return Refuse(refusal, std::strerror(errno), fd);
    if (!S_ISREG(info.st_mode)) return Refuse(refusal, notRegular, fd);
    if (const char* module = ZSS_ModuleFileAt(info))
        return Refuse(refusal, "it would overwrite " + ZSS_Printable(module), fd);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0)
        return Refuse(refusal, std::strerror(errno), fd);
    return fd;
}
