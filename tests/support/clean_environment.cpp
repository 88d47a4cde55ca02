/*
 * Matches and removes the host settings by whole name, so an entry BLASTERX=1 is not taken for
 * BLASTER.
 */
#include "tests/support/clean_environment.h"

#include <cstdlib>
#include <cstring>

bool IsHostSetting(const char* entry) {
    const std::size_t length = std::strcspn(entry, "=");
    for (const char* name : HostSettings)
        if (std::strlen(name) == length && std::strncmp(entry, name, length) == 0) return true;
    return false;
}

void ClearHostSettings() {
    for (const char* name : HostSettings) ::unsetenv(name);
}
