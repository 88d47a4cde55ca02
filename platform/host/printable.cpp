/*
 * Walks the text once from left to right, copying printable ASCII and whole valid UTF-8 sequences
 * and escaping the rest one byte at a time. After a bad byte the scan resumes at the very next
 * one, so a broken sequence cannot hide a good character behind it. The cut variant shortens first
 * and escapes afterwards.
 */
#include "platform/host/printable.h"

static void AppendEscape(std::string& out, unsigned char c) {
    static const char Hex[] = "0123456789abcdef";
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\t': out += "\\t"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    out += "\\x";
    out += Hex[c >> 4];
    out += Hex[c & 15];
}

// Length of the well-formed UTF-8 sequence at `i` that is not a C1 control, or 0.
static std::size_t ShowableSequence(std::string_view text, std::size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t point;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a truncated sequence.
    if (text.size() - i < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        point = (point << 6) | (c & 0x3F);
    }
    // Smallest code point for each length, indexed by length, which rejects overlong forms: E0 80
    // AF decodes to 0x2F, below 0x800, so its three bytes come out as \xe0\x80\xaf.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    if (point <= 0x9F) return 0;  // C1 controls: some terminals act on them as on Esc sequences
    return length;
}

std::string ZSS_Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t n = c >= 0x80 ? ShowableSequence(text, i) : 0; n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            AppendEscape(out, c);
            ++i;
        }
    }
    return out;
}

// The limit counts input bytes, so escapes can make the result longer. A cut inside a character
// leaves its first bytes incomplete, and they show as \xNN.
std::string ZSS_PrintableCut(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return ZSS_Printable(text);
    return ZSS_Printable(text.substr(0, maxBytes)) + "...";
}
