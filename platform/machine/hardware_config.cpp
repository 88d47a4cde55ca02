/*
 * Turns a comma-separated text setting into a HardwareConfig. ParseHardware cuts the text into
 * trimmed items and hands them one by one to ParseItem, which fills the same config, so order
 * matters: a later item overrides what an earlier one set. HardwareFromEnvironment tries the
 * ZSS_HARDWARE variable first and parses the caller's fallback when that is missing, empty or
 * malformed.
 */
#include "platform/machine/hardware_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/printable.h"

namespace machine {

// Reads a decimal number of at most `maxDigits` digits from [p, end); null when there is none.
static const char* ReadNumber(const char* p, const char* end, uint32_t maxDigits, uint32_t* value) {
    // The digit limit also keeps `n` from overflowing. Parsing stops at the first non-digit, and
    // the caller must check what stands there.
    uint32_t n = 0, digits = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        if (++digits > maxDigits) return nullptr;
        n = n * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (digits == 0) return nullptr;
    *value = n;
    return p;
}

static bool Equals(const char* p, const char* end, const char* word) {
    std::size_t n = std::strlen(word);
    // An item ends at a comma or space rather than a null, so the length has to be compared as
    // well as the characters.
    return static_cast<std::size_t>(end - p) == n && std::strncmp(p, word, n) == 0;
}

static bool StartsWith(const char* p, const char* end, const char* word) {
    std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(end - p) >= n && std::strncmp(p, word, n) == 0;
}

static void SetBlaster(HardwareConfig* c, uint8_t major, uint8_t minor) {
    c->SoundBlaster = true;
    c->DspMajor = major;
    c->DspMinor = minor;
}

static bool ParseDsp(const char* p, const char* end, HardwareConfig* c) {
    uint32_t major = 0, minor = 0;
    p = ReadNumber(p, end, 3, &major);
    if (p == nullptr || p == end || *p != '.' || major > 255) return false;
    const char* minorStart = p + 1;
    // A null result differs from `end` too, so the one test below rejects both a missing number
    // and trailing text.
    p = ReadNumber(minorStart, end, 3, &minor);
    // "4.5" and "4.05" are both minor 5, as the DSP's version bytes are.
    if (p != end || minor > 255) return false;
    SetBlaster(c, static_cast<uint8_t>(major), static_cast<uint8_t>(minor));
    return true;
}

// Takes what follows "gus": nothing, "=512" or "=512/15", the last giving 512 KB and revision 15.
// Parts left out keep their defaults, and the config is written after every check has passed.
static bool ParseGus(const char* p, const char* end, HardwareConfig* c) {
    uint32_t kb = GUS_DEFAULT_DRAM_KB, revision = GUS_DEFAULT_REVISION;
    if (p != end) {
        if (*p != '=') return false;
        p = ReadNumber(p + 1, end, 4, &kb);
        if (p == nullptr || kb < 256 || kb > 1024) return false;
        if (p != end) {
            if (*p != '/') return false;
            p = ReadNumber(p + 1, end, 3, &revision);
            if (p != end || revision > 255) return false;
        }
    }
    c->Gus = true;
    c->GusDramKb = kb;
    c->GusRevision = static_cast<uint8_t>(revision);
    return true;
}

static bool ParseItem(const char* p, const char* end, HardwareConfig* c) {
    // Discards the items before it, so "sb16,none,gus" leaves just the GUS.
    if (Equals(p, end, "none")) {
        *c = HardwareConfig{};
        return true;
    }
    if (Equals(p, end, "sb20")) return SetBlaster(c, SB20_DSP_MAJOR, SB20_DSP_MINOR), true;
    if (Equals(p, end, "sbpro")) return SetBlaster(c, SBPRO_DSP_MAJOR, SBPRO_DSP_MINOR), true;
    if (Equals(p, end, "sb16")) return SetBlaster(c, SB16_DSP_MAJOR, SB16_DSP_MINOR), true;
    if (StartsWith(p, end, "dsp=")) return ParseDsp(p + 4, end, c);
    if (StartsWith(p, end, "gus")) return ParseGus(p + 3, end, c);
    return false;
}

// On failure the config may already hold the items before the bad one, and `*error` points into
// `text` at that item, so it lives no longer than `text`.
bool ParseHardware(const char* text, HardwareConfig* config, const char** error) {
    *config = HardwareConfig{};
    if (text == nullptr) return true;
    const char* p = text;
    for (;;) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end != '\0' && *end != ',') ++end;
        const char* itemEnd = end;
        while (itemEnd > p && itemEnd[-1] == ' ') --itemEnd;
        // An empty item between commas is harmless; a whole empty setting means no card.
        if (itemEnd != p && !ParseItem(p, itemEnd, config)) {
            if (error != nullptr) *error = p;
            return false;
        }
        if (*end == '\0') return true;
        p = end + 1;
    }
}

// How much of a setting a message quotes.
static constexpr std::size_t QuotedBytes = 64;

HardwareConfig HardwareFromEnvironment(const char* fallback) {
    static bool reported = false;
    const char* setting = std::getenv("ZSS_HARDWARE");
    HardwareConfig config;
    // An empty variable counts as unset; asking for no card takes "none".
    if (setting != nullptr && *setting != '\0') {
        const char* error = nullptr;
        if (ParseHardware(setting, &config, &error)) return config;
        // A bad setting is reported once per process, however often this is called.
        if (!reported) {
            std::fprintf(stderr, "ZSS_HARDWARE: cannot use \"%s\" (at \"%s\"); using \"%s\".\n",
                         ZSS_PrintableCut(setting, QuotedBytes).c_str(), ZSS_PrintableCut(error, QuotedBytes).c_str(),
                         fallback);
            reported = true;
        }
    }
    // Parsing resets the config first, so nothing of a rejected setting survives.
    ParseHardware(fallback, &config);
    return config;
}

}  // namespace machine
