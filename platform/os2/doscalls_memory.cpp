// Memory objects: committed, zero-filled host memory.
#include <cstdlib>

#include "platform/os2/doscalls.h"

// The largest object the emulated system hands out, so that a wild size cannot take the host.
static constexpr ULONG MaxObject = 64u * 1024 * 1024;

APIRET DosAllocMem(PVOID* base, ULONG size, ULONG flags) {
    if (base == nullptr) return ERROR_INVALID_PARAMETER;
    *base = nullptr;
    // Only committed memory exists here; reserving without committing is not emulated.
    if (size == 0 || (flags & PAG_COMMIT) == 0 || (flags & (PAG_READ | PAG_WRITE)) == 0) return ERROR_INVALID_PARAMETER;
    if (size > MaxObject) return ERROR_NOT_ENOUGH_MEMORY;
    void* memory = std::calloc(1, size);
    if (memory == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    *base = memory;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID base) {
    if (base == nullptr) return ERROR_INVALID_PARAMETER;
    std::free(base);
    return NO_ERROR;
}
