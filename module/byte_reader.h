// Bounded little-endian reader over a file image: every byte a loader takes from a file comes
// through one of these. A read past the end gives zeros and sets a flag that stays set, so a
// block of fields is read first and checked once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct ByteReader {
    const uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
    bool Failed = false;

    ByteReader() = default;
    ByteReader(const uint8_t* data, std::size_t size) : Data(data), Size(data ? size : 0) {}

    std::size_t Left() const { return Position < Size ? Size - Position : 0; }
    bool Has(std::size_t count) const { return count <= Left(); }

    // Positions beyond the end are allowed; reading there fails.
    void Seek(std::size_t position) { Position = position; }
    void Skip(std::size_t count) { Position = count > SIZE_MAX - Position ? SIZE_MAX : Position + count; }

    uint8_t U8() {
        if (Position >= Size) {
            Failed = true;
            return 0;
        }
        return Data[Position++];
    }
    uint16_t U16() {
        uint16_t low = U8();
        return static_cast<uint16_t>(low | (U8() << 8));
    }
    uint32_t U32() {
        uint32_t low = U16();
        return low | (static_cast<uint32_t>(U16()) << 16);
    }
    // Copies what is there and zero-fills the rest.
    void Read(void* target, std::size_t count) {
        std::size_t present = count < Left() ? count : Left();
        if (present) std::memcpy(target, Data + Position, present);
        if (present < count) {
            std::memset(static_cast<uint8_t*>(target) + present, 0, count - present);
            Failed = true;
        }
        Skip(count);
    }

    // A reader over the next `length` bytes (fewer if the image ends first), positioned at its
    // start; what it reads cannot run into the structure that follows.
    ByteReader Sub(std::size_t length) const {
        std::size_t present = length < Left() ? length : Left();
        return ByteReader(present ? Data + Position : nullptr, present);
    }
};
