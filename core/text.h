// Length-prefixed texts of fixed capacity (at most 255 characters).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Holds text in place as a length byte and a character array without a terminator, so readers must
// go by the length. Assign and Append cut off silently what does not fit.
template <std::size_t Capacity>
struct ZSS_String {
    static_assert(Capacity <= 255, "length prefix is one byte");
    uint8_t Length = 0;
    char Chars[Capacity] = {};

    void Assign(const char* data, std::size_t size) {
        Length = static_cast<uint8_t>(size < Capacity ? size : Capacity);
        std::memcpy(Chars, data, Length);
    }
    void Assign(std::string_view text) { Assign(text.data(), text.size()); }
    void Append(std::string_view text) {
        std::size_t room = Capacity - Length;
        std::size_t n = text.size() < room ? text.size() : room;
        std::memcpy(Chars + Length, text.data(), n);
        // With capacity 8 and 6 characters held, appending 5 copies 2 and ends at 8.
        Length = static_cast<uint8_t>(Length + n);
    }
    void Clear() { Length = 0; }
    // The view points into Chars, so it must not outlive this object.
    std::string_view View() const { return std::string_view(Chars, Length); }
    bool Empty() const { return Length == 0; }
};

using ZSS_Text = ZSS_String<255>;
