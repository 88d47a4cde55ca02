#include "platform/console/terminal_decoder.h"

static constexpr uint8_t Esc = 27;

static uint8_t CursorScanCode(uint8_t final) {
    switch (final) {
        case 'A': return 72;
        case 'B': return 80;
        case 'C': return 77;
        case 'D': return 75;
        default: return ZSS_SCAN_OTHER;
    }
}

// Terminals send DEL for the backspace key; the PC keyboard gives 8.
static uint8_t PlainKey(uint8_t byte) { return byte == 127 ? 8 : byte; }

static uint32_t ExtendedKey(uint8_t scan, uint8_t keys[3]) {
    keys[0] = 0;
    keys[1] = scan;
    return 2;
}

uint32_t ZSS_DecodeTerminalByte(ZSS_TerminalDecoder& decoder, uint8_t byte, uint8_t keys[3]) {
    switch (decoder.State) {
        case ZSS_DecoderState::Ground:
            if (byte == Esc) {
                decoder.State = ZSS_DecoderState::Escape;
                return 0;
            }
            keys[0] = PlainKey(byte);
            return 1;
        case ZSS_DecoderState::Escape:
            if (byte == '[' || byte == 'O') {
                decoder.State = ZSS_DecoderState::Introducer;
                return 0;
            }
            // Two Esc presses read together: the first was a key of its own. Taking them for
            // Alt+Esc could swallow the Esc that ends the program.
            if (byte == Esc) {
                keys[0] = Esc;
                return 1;
            }
            decoder.State = ZSS_DecoderState::Ground;
            return ExtendedKey(ZSS_SCAN_OTHER, keys);  // Alt and a key
        case ZSS_DecoderState::Introducer:
        case ZSS_DecoderState::Parameters:
            if (byte >= 0x20 && byte <= 0x3F) {
                decoder.State = ZSS_DecoderState::Parameters;
                return 0;
            }
            if (byte >= 0x40 && byte <= 0x7E) {
                // Only a bare cursor sequence is a cursor key: parameters (ESC [ 1 ; 5 C) carry
                // Shift, Ctrl or Alt.
                bool bare = decoder.State == ZSS_DecoderState::Introducer;
                decoder.State = ZSS_DecoderState::Ground;
                return ExtendedKey(bare ? CursorScanCode(byte) : ZSS_SCAN_OTHER, keys);
            }
            // A byte that cannot be part of the sequence ends it: the sequence is one key, and
            // the byte is read anew (at most one key more, or none when it begins a sequence).
            decoder.State = ZSS_DecoderState::Ground;
            ExtendedKey(ZSS_SCAN_OTHER, keys);
            return 2 + ZSS_DecodeTerminalByte(decoder, byte, keys + 2);
    }
    return 0;
}

uint32_t ZSS_FlushTerminalDecoder(ZSS_TerminalDecoder& decoder, uint8_t keys[3]) {
    ZSS_DecoderState state = decoder.State;
    decoder.State = ZSS_DecoderState::Ground;
    switch (state) {
        case ZSS_DecoderState::Escape:
            keys[0] = Esc;
            return 1;
        case ZSS_DecoderState::Introducer:  // Alt+[ or Alt+O
        case ZSS_DecoderState::Parameters:
            return ExtendedKey(ZSS_SCAN_OTHER, keys);
        default:
            return 0;
    }
}
