#include <cctype>
#include <cstring>

#include "platform/machine/hex_digit.h"
#include "platform/machine/soundblaster.h"

namespace machine {

// The character after the first `key` (either case), or null.
static const char* After(const char* text, char key) {
    for (const char* p = text; *p != '\0'; ++p)
        if (std::toupper(static_cast<unsigned char>(*p)) == key) return p + 1;
    return nullptr;
}

static bool Digit(const char* p, int* value) {
    if (p == nullptr || *p < '0' || *p > '9') return false;
    *value = *p - '0';
    return true;
}

bool SoundBlasterJumpersFrom(const char* blaster, SoundBlasterJumpers* jumpers) {
    *jumpers = SoundBlasterJumpers{0, SB_NONE, SB_NONE, SB_NONE};
    if (blaster == nullptr) return false;
    const char* a = After(blaster, 'A');
    if (a == nullptr) return false;
    int port = 0;
    for (int i = 0; i < 3; ++i) {
        int d = HexDigit(a[i]);
        if (d < 0) return false;  // also stops at the string's end
        port = port * 16 + d;
    }
    // A card decodes sixteen ports from a boundary of sixteen, above the mainboard's chips.
    if (port < 0x100 || (port & 0x0F) != 0) return false;
    jumpers->Port = static_cast<uint16_t>(port);

    int irq, second;
    if (Digit(After(blaster, 'I'), &irq)) {
        if (Digit(After(blaster, 'I') + 1, &second)) irq = irq * 10 + second;
        if (irq >= 2 && irq <= 15) jumpers->Irq = static_cast<uint8_t>(irq);
    }
    int dma;
    if (Digit(After(blaster, 'D'), &dma) && dma <= 3) jumpers->Dma8 = static_cast<uint8_t>(dma);
    if (Digit(After(blaster, 'H'), &dma) && dma >= 4 && dma <= 7) jumpers->Dma16 = static_cast<uint8_t>(dma);
    return true;
}

}  // namespace machine
