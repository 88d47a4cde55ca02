// What a WAV or RF64 file's header says about its sizes, read from the bytes themselves: readers
// trust these counts, and a header that was never brought up to date says no data at all.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

struct RiffHeader {
    bool Valid = false;
    std::string Form;         // "RIFF" or "RF64"
    uint64_t FileSize = 0;    // on disk
    uint64_t RiffSize = 0;    // what the header says the file holds after its first 8 bytes
    uint64_t DataOffset = 0;  // where the data chunk's bytes begin
    uint64_t DataSize = 0;    // what the header says the data chunk holds
};

inline uint64_t RiffNumber(const unsigned char* p, int bytes) {
    uint64_t n = 0;
    for (int i = bytes - 1; i >= 0; --i) n = n << 8 | p[i];
    return n;
}

// Walks the chunks of the first 4 KiB up to "data"; RF64 sizes come from its "ds64" chunk.
inline RiffHeader ReadRiffHeader(const std::string& path) {
    RiffHeader h;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return h;
    h.FileSize = static_cast<uint64_t>(in.tellg());
    unsigned char b[4096] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const uint64_t got = static_cast<uint64_t>(in.gcount());
    if (got < 12 || std::memcmp(b + 8, "WAVE", 4) != 0) return h;
    h.Form.assign(reinterpret_cast<char*>(b), 4);
    if (h.Form != "RIFF" && h.Form != "RF64") return h;
    h.RiffSize = RiffNumber(b + 4, 4);
    uint64_t dataSize64 = 0;
    for (uint64_t at = 12; at + 8 <= got;) {
        const uint64_t size = RiffNumber(b + at + 4, 4);
        if (std::memcmp(b + at, "ds64", 4) == 0 && at + 24 <= got) {
            h.RiffSize = RiffNumber(b + at + 8, 8);
            dataSize64 = RiffNumber(b + at + 16, 8);
        }
        if (std::memcmp(b + at, "data", 4) == 0) {
            h.DataOffset = at + 8;
            h.DataSize = h.Form == "RF64" && size == 0xFFFFFFFF ? dataSize64 : size;
            h.Valid = true;
            return h;
        }
        at += 8 + size + (size & 1);
    }
    return h;
}
