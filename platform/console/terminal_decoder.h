// Turns the bytes a terminal sends into the keys a PC keyboard gives: cursor-key sequences
// become 0 and the scan code (72 up, 75 left, 77 right, 80 down).
#pragma once
#include <cstdint>

enum class ZSS_DecoderState : uint8_t { Ground, Escape, Introducer, Parameters };

struct ZSS_TerminalDecoder {
    ZSS_DecoderState State = ZSS_DecoderState::Ground;
    uint8_t Introducer = 0;  // '[' or 'O'
};

// Feeds one byte; writes the keys it completes to `keys` and returns how many (0 to 2).
uint32_t ZSS_DecodeTerminalByte(ZSS_TerminalDecoder& decoder, uint8_t byte, uint8_t keys[2]);

// No more bytes came after an unfinished sequence: a lone Esc is the Esc key.
uint32_t ZSS_FlushTerminalDecoder(ZSS_TerminalDecoder& decoder, uint8_t keys[2]);

inline bool ZSS_DecoderPending(const ZSS_TerminalDecoder& decoder) {
    return decoder.State != ZSS_DecoderState::Ground;
}
