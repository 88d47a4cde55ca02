/*
 * Turns the ZSS_RULES environment variable into a rule set, reading it afresh on each call; a
 * static flag keeps the complaint about an unknown value to one per process.
 */
#include "platform/host/rules_setting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/printable.h"

ZSS_Rules ZSS_RulesFromEnvironment() {
    static bool reported = false;
    const char* setting = std::getenv("ZSS_RULES");
    if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "system") == 0) return ZSS_Rules::System;
    if (std::strcmp(setting, "ft2") == 0) return ZSS_Rules::Ft2;
    if (!reported) {
        std::fprintf(stderr, "ZSS_RULES: cannot use \"%s\" (system or ft2); using \"system\".\n",
                     ZSS_Printable(setting).c_str());
        reported = true;
    }
    return ZSS_Rules::System;
}
