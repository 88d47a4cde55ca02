/*
 * Turns code page 437 text into UTF-8 and sends it either to standard output or to a capture
 * string. The line, character and number writers all go through ZSS_Write, so the conversion and
 * the choice of destination happen in one place. Output goes through stdio's buffer, which a
 * finished line or an explicit flush empties.
 */
#include "platform/console/console.h"

#include <cstdio>

// Null means standard output. The string stays the caller's and must live until another sink, or
// null, replaces it.
static std::string* CaptureSink = nullptr;

// Code page 437 glyphs 0x00..0x1F and 0x7F..0xFF; 0x20..0x7E are ASCII.
static const char* const LowGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
// Indexed by code minus 0x7F, so 0x80 is entry 1, "Ç".
static const char* const HighGlyphs[129] = {
    "⌂", "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

// Gives each ASCII character a lasting address, so a one-character view can be returned without
// allocating.
struct AsciiTable {
    char Chars[128];
    AsciiTable() {
        for (int i = 0; i < 128; ++i) Chars[i] = static_cast<char>(i);
    }
};
static const AsciiTable Ascii;

std::string_view ZSS_Cp437ToUtf8(uint8_t c) {
    // Line ends and tabs keep their meaning in line output.
    bool control = c == '\n' || c == '\t' || c == '\r';
    if (c < 0x20 && !control) return LowGlyphs[c];
    if (c >= 0x7F) return HighGlyphs[c - 0x7F];
    return std::string_view(&Ascii.Chars[c], 1);
}

std::string ZSS_Cp437StringToUtf8(std::string_view text) {
    std::string out;
    // A lower bound only: "é" takes two bytes and "█" three, so the string may still grow.
    out.reserve(text.size());
    for (char c : text) out += ZSS_Cp437ToUtf8(static_cast<uint8_t>(c));
    return out;
}

std::string* ZSS_ConsoleCapture(std::string* sink) {
    std::string* before = CaptureSink;
    CaptureSink = sink;
    return before;
}

void ZSS_Write(std::string_view text) {
    std::string utf8 = ZSS_Cp437StringToUtf8(text);
    if (CaptureSink != nullptr) {
        *CaptureSink += utf8;
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

void ZSS_WriteLine(std::string_view text) {
    ZSS_Write(text);
    ZSS_Write("\n");
    // While capturing, nothing has gone to standard output, so there is nothing to flush.
    if (CaptureSink == nullptr) std::fflush(stdout);
}

void ZSS_WriteChar(uint8_t character) {
    char c = static_cast<char>(character);
    ZSS_Write(std::string_view(&c, 1));
}

void ZSS_WriteNumber(int64_t value) { ZSS_Write(std::to_string(value)); }

void ZSS_Flush() {
    if (CaptureSink == nullptr) std::fflush(stdout);
}
