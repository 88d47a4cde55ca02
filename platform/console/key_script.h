// Scripted keys (ZSS_KEYS): "2:+ 2.5:right 10:esc", times in seconds of machine time.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

struct ZSS_ScriptedKey {
    uint64_t AtNs;     // machine time
    uint8_t Bytes[2];  // what ZSS_ReadKey returns: one character, or 0 and a scan code
    uint8_t Length;
};

// Entries are separated by blanks; each is seconds (digits, optionally a point and up to nine
// more), a colon, and esc, up, down, left, right or one printable character. The result is in
// time order (entries with equal times keep their order). False, with `keys` emptied, when any
// entry is malformed or there is no entry at all.
bool ZSS_ParseKeyScript(std::string_view script, std::vector<ZSS_ScriptedKey>& keys);
