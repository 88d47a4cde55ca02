// Turns the bytes a terminal sends into the keys a PC keyboard gives: cursor-key sequences
// become 0 and the scan code (72 up, 75 left, 77 right, 80 down).
#pragma once
#include <cstdint>

// The scan code after the 0 of a key that the PC keyboard has no code for here: another escape
// sequence (a function key, a modified cursor key) or Alt with a key (ESC and a byte). It is one
// keystroke, so "any key" waits end on it, and it matches none of the cursor keys.
constexpr uint8_t ZSS_SCAN_OTHER = 0;

enum class ZSS_DecoderState : uint8_t { Ground, Escape, Introducer, Parameters };

struct ZSS_TerminalDecoder {
    ZSS_DecoderState State = ZSS_DecoderState::Ground;
};

// Feeds one byte; writes the keys it completes to `keys` and returns how many (0 to 3).
uint32_t ZSS_DecodeTerminalByte(ZSS_TerminalDecoder& decoder, uint8_t byte, uint8_t keys[3]);

// No more bytes came after an unfinished sequence: a lone Esc is the Esc key, anything longer
// one other key.
uint32_t ZSS_FlushTerminalDecoder(ZSS_TerminalDecoder& decoder, uint8_t keys[3]);

inline bool ZSS_DecoderPending(const ZSS_TerminalDecoder& decoder) {
    return decoder.State != ZSS_DecoderState::Ground;
}
