#include "platform/console/terminal_decoder.h"

static constexpr uint8_t Esc = 27;

static uint8_t CursorScanCode(uint8_t final) {
    switch (final) {
        case 'A': return 72;
        case 'B': return 80;
        case 'C': return 77;
        case 'D': return 75;
        default: return 0;
    }
}

// Terminals send DEL for the backspace key; the PC keyboard gives 8.
static uint8_t PlainKey(uint8_t byte) { return byte == 127 ? 8 : byte; }

// A finished sequence: a cursor key (also with modifiers, ESC [ 1 ; 5 A) or one we drop.
static uint32_t Finish(ZSS_TerminalDecoder& decoder, uint8_t final, uint8_t keys[2]) {
    decoder.State = ZSS_DecoderState::Ground;
    uint8_t scan = CursorScanCode(final);
    if (scan == 0) return 0;
    keys[0] = 0;
    keys[1] = scan;
    return 2;
}

uint32_t ZSS_DecodeTerminalByte(ZSS_TerminalDecoder& decoder, uint8_t byte, uint8_t keys[2]) {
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
                decoder.Introducer = byte;
                return 0;
            }
            keys[0] = Esc;
            if (byte == Esc) return 1;  // the first Esc was a key of its own
            decoder.State = ZSS_DecoderState::Ground;
            keys[1] = PlainKey(byte);
            return 2;
        case ZSS_DecoderState::Introducer:
        case ZSS_DecoderState::Parameters:
            if (byte >= 0x20 && byte <= 0x3F) {
                decoder.State = ZSS_DecoderState::Parameters;
                return 0;
            }
            if (byte >= 0x40 && byte <= 0x7E) return Finish(decoder, byte, keys);
            // A control byte cannot be part of the sequence: drop the sequence, keep the byte.
            decoder.State = ZSS_DecoderState::Ground;
            return ZSS_DecodeTerminalByte(decoder, byte, keys);
    }
    return 0;
}

uint32_t ZSS_FlushTerminalDecoder(ZSS_TerminalDecoder& decoder, uint8_t keys[2]) {
    ZSS_DecoderState state = decoder.State;
    decoder.State = ZSS_DecoderState::Ground;
    switch (state) {
        case ZSS_DecoderState::Escape:
            keys[0] = Esc;
            return 1;
        case ZSS_DecoderState::Introducer:  // Alt+[ or Alt+O
            keys[0] = Esc;
            keys[1] = decoder.Introducer;
            return 2;
        default:
            return 0;
    }
}
