// BLASTER, read as the DOS drivers of its time read it, and the check that keeps the driver off
// hardware the variable does not really give it.
#include <cctype>
#include <cstdlib>
#include <string>

#include "devices/dos/blaster.h"
#include "devices/dos/setting_digits.h"

static constexpr int LowestPort = 0x220;
static constexpr int HighestPort = 0x280;

// Each character's code minus 48 stands for a hexadecimal digit: only decimal digits come out
// right, and "A22A" reads as 231h. Fewer than three characters after the key read as no port.
static uint16_t PortAfter(const std::string& text) {
    std::size_t at = text.find('A');
    if (at == std::string::npos || text.size() - at - 1 < 3) return 0;
    int value = 0;
    for (std::size_t i = at + 1; i <= at + 3; ++i) value = value * 16 + (static_cast<unsigned char>(text[i]) - 48);
    return value >= LowestPort && value <= HighestPort ? static_cast<uint16_t>(value) : 0;
}

static uint16_t IrqAfter(const std::string& text) {
    std::size_t at = text.find('I');
    if (at == std::string::npos || at + 1 >= text.size() || !ZSS_IsSettingDigit(text[at + 1])) return 0;
    uint16_t value = static_cast<uint16_t>(text[at + 1] - '0');
    if (at + 2 < text.size() && ZSS_IsSettingDigit(text[at + 2])) value = static_cast<uint16_t>(value * 10 + (text[at + 2] - '0'));
    return value;
}

static uint16_t DigitAfter(const std::string& text, char key) {
    std::size_t at = text.find(key);
    if (at == std::string::npos || at + 1 >= text.size() || !ZSS_IsSettingDigit(text[at + 1])) return 0;
    return static_cast<uint16_t>(text[at + 1] - '0');
}

bool ZSS_ReadBlasterEnv(ZSS_BlasterConfig* config) {
    const char* value = std::getenv("BLASTER");
    if (value == nullptr || *value == '\0') return false;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    config->Port = PortAfter(text);
    config->Irq = IrqAfter(text);
    config->Dma8 = DigitAfter(text, 'D');
    config->Dma16 = DigitAfter(text, 'H');
    return true;
}

// IRQ 0, 1 and 2 belong to the timer, the keyboard and the cascade; DMA channel 0 to memory
// refresh (and a missing D key reads as 0), channel 4 to the cascade.
bool ZSS_BlasterResourcesUsable(const ZSS_BlasterConfig& config) {
    if (config.Port == 0 || config.Irq < 3 || config.Irq > 15) return false;
    if (config.Dma8 < 1 || config.Dma8 > 3) return false;
    if (config.CardType >= ZSS_BLASTER_SB16 && (config.Dma16 < 5 || config.Dma16 > 7)) return false;
    return true;
}

ZSS_String<4> ZSS_HexWord(uint16_t value) {
    static const char Digits[] = "0123456789ABCDEF";
    char text[4];
    for (int i = 0; i < 4; ++i) text[i] = Digits[(value >> (12 - 4 * i)) & 0x0F];
    ZSS_String<4> result;
    result.Assign(text, 4);
    return result;
}
