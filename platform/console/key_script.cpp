/*
 * Splits a script at blanks and each entry at its first colon, then turns the left part into
 * nanoseconds and the right part into key bytes. The arithmetic is in integers throughout, so
 * times are exact. One bad entry discards the whole list, and sorting waits until every entry has
 * been read.
 */
#include "platform/console/key_script.h"

#include <algorithm>

// Well beyond any run, and far from overflowing nanoseconds in 64 bits.
static constexpr uint64_t MaxSeconds = 1000000;
static constexpr uint64_t NsPerSecond = 1000000000;

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static bool ParseSeconds(std::string_view text, uint64_t& ns) {
    std::size_t i = 0;
    uint64_t seconds = 0;
    if (text.empty() || !IsDigit(text[0])) return false;
    while (i < text.size() && IsDigit(text[i])) {
        seconds = seconds * 10 + static_cast<uint64_t>(text[i] - '0');
        // Tested after each digit, so a long run of digits is refused long before it could
        // overflow.
        if (seconds > MaxSeconds) return false;
        ++i;
    }
    uint64_t fraction = 0;
    uint64_t scale = NsPerSecond;
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t digits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            // After nine digits the scale is 1; a tenth would make it 0 and be lost silently.
            if (++digits > 9) return false;
            scale /= 10;
            // For "2.5" the scale is 100000000 here, so 5 adds 500000000 and the result is
            // 2500000000 ns.
            fraction += static_cast<uint64_t>(text[i] - '0') * scale;
            ++i;
        }
        if (digits == 0) return false;
    }
    if (i != text.size()) return false;
    ns = seconds * NsPerSecond + fraction;
    return true;
}

struct NamedKey {
    std::string_view Name;
    uint8_t Bytes[2];
    uint8_t Length;
};
static const NamedKey NamedKeys[] = {
    {"esc", {27, 0}, 1},  {"up", {0, 72}, 2},    {"down", {0, 80}, 2},
    {"left", {0, 75}, 2}, {"right", {0, 77}, 2},
};

static bool ParseKey(std::string_view name, ZSS_ScriptedKey& key) {
    // Blanks, control characters and bytes above 0x7E fall outside this range, whether char is
    // signed or not.
    if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) {
        key.Bytes[0] = static_cast<uint8_t>(name[0]);
        key.Length = 1;
        return true;
    }
    for (const NamedKey& named : NamedKeys) {
        if (named.Name == name) {
            key.Bytes[0] = named.Bytes[0];
            key.Bytes[1] = named.Bytes[1];
            key.Length = named.Length;
            return true;
        }
    }
    return false;
}

bool ZSS_ParseKeyScript(std::string_view script, std::vector<ZSS_ScriptedKey>& keys) {
    keys.clear();
    std::size_t i = 0;
    while (i < script.size()) {
        if (IsBlank(script[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < script.size() && !IsBlank(script[end])) ++end;
        std::string_view entry = script.substr(i, end - i);
        i = end;
        // The first colon separates, so "3::" presses a colon at three seconds.
        std::size_t colon = entry.find(':');
        ZSS_ScriptedKey key{};
        // Without the npos test, "5" would pass as both time and key, since npos + 1 wraps to 0.
        if (colon == std::string_view::npos || !ParseSeconds(entry.substr(0, colon), key.AtNs) ||
            !ParseKey(entry.substr(colon + 1), key)) {
            keys.clear();
            return false;
        }
        keys.push_back(key);
    }
    // Blanks alone press nothing, and a run waiting for a key that never comes would never end.
    if (keys.empty()) return false;
    // The keyboard schedules keys one after another and stops at the first that is not yet due, so
    // it relies on this order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ZSS_ScriptedKey& a, const ZSS_ScriptedKey& b) { return a.AtNs < b.AtNs; });
    return true;
}
