// ZSS_RULES, the players' choice of rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/rules_setting.h"

TEST(RulesSetting, Ft2OrTheSystemsOwn) {
    struct Case {
        const char* Value;  // null: unset
        ZSS_Rules Rules;
    };
    // Only the exact text "ft2" selects those rules; other case, a trailing space or an empty
    // value falls back to the system's.
    const Case cases[] = {{nullptr, ZSS_Rules::System}, {"", ZSS_Rules::System}, {"system", ZSS_Rules::System},
                          {"ft2", ZSS_Rules::Ft2},      {"FT2", ZSS_Rules::System}, {"ft2 ", ZSS_Rules::System}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value == nullptr ? "unset" : c.Value);
        if (c.Value == nullptr)
            unsetenv("ZSS_RULES");
        else
            setenv("ZSS_RULES", c.Value, 1);
        EXPECT_EQ(ZSS_RulesFromEnvironment(), c.Rules);
    }
    // The environment belongs to the whole process, so a value left set would reach tests that run
    // later.
    unsetenv("ZSS_RULES");
}
