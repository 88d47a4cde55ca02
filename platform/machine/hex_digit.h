// The value of a hexadecimal digit in a card's setting (BLASTER, ULTRASND), either case.
#pragma once

namespace machine {

// -1 for a character that is not a hexadecimal digit.
inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace machine
