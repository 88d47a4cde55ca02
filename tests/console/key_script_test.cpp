// Reading ZSS_KEYS scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/key_script.h"

namespace {

struct Key {
    uint64_t AtNs;
    std::vector<uint8_t> Bytes;
    bool operator==(const Key&) const = default;
};

std::vector<Key> Parse(const char* script, bool& ok) {
    std::vector<ZSS_ScriptedKey> keys;
    ok = ZSS_ParseKeyScript(script, keys);
    std::vector<Key> out;
    for (const ZSS_ScriptedKey& k : keys) out.push_back({k.AtNs, std::vector<uint8_t>(k.Bytes, k.Bytes + k.Length)});
    return out;
}

constexpr uint64_t S = 1000000000;

TEST(KeyScript, ReadsTimesAndKeyNames) {
    struct Case {
        const char* Script;
        std::vector<Key> Keys;
    };
    const Case cases[] = {
        {"2:+ 2.5:right 10:esc", {{2 * S, {'+'}}, {2 * S + S / 2, {0, 77}}, {10 * S, {27}}}},
        {"0:up 0:down 0:left 0:right", {{0, {0, 72}}, {0, {0, 80}}, {0, {0, 75}}, {0, {0, 77}}}},
        {"  1:q\t\n3:Q  ", {{S, {'q'}}, {3 * S, {'Q'}}}},
        {"1.000000001:: 0.25:,", {{S / 4, {','}}, {S + 1, {':'}}}},  // sorted; colon and comma are keys
        {"5:a 1:b 5:c", {{S, {'b'}}, {5 * S, {'a'}}, {5 * S, {'c'}}}},  // equal times keep their order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        bool ok = false;
        EXPECT_EQ(Parse(c.Script, ok), c.Keys);
        EXPECT_TRUE(ok);
    }
}

TEST(KeyScript, RefusesMalformedScriptsWhole) {
    const char* const scripts[] = {
        "2",            // no colon
        "2:",           // no key
        ":a",           // no time
        "-1:a",         // negative time
        "1.:a",         // point without digits
        "1.0000000001:a",  // finer than a nanosecond
        "1e3:a",        // not decimal
        "2:enter",      // unknown name
        "2:ESC",        // names are lower case
        "1:a 2:nope",   // one bad entry spoils the script
        "99999999999999999999:a",  // would overflow
        "",             // no key at all: a run on it would wait for ever
        " ",
        " \t\r\n ",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        bool ok = true;
        EXPECT_TRUE(Parse(script, ok).empty());
        EXPECT_FALSE(ok);
    }
}

}  // namespace
