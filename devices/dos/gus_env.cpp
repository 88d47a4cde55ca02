// Reading ULTRASND: port, play DMA, record DMA, GF1 IRQ, MIDI IRQ, as in "240,1,1,5,5".
#include "devices/dos/gus.h"
#include "devices/dos/setting_digits.h"

// The port's digits are taken as hexadecimal, but only 0-9 are read: a letter ends the number.
static const char* ReadPort(const char* p, uint16_t* port) {
    while (*p == ' ' || *p == ',' || *p == '$') ++p;
    if (!ZSS_IsSettingDigit(*p)) return nullptr;
    uint16_t value = 0;
    for (; ZSS_IsSettingDigit(*p); ++p) value = static_cast<uint16_t>(value * 16 + (*p - '0'));
    *port = value;
    return p;
}

static const char* ReadDecimal(const char* p, uint16_t* number) {
    while (*p == ' ' || *p == ',') ++p;
    if (!ZSS_IsSettingDigit(*p)) return nullptr;
    uint64_t value = 0;
    for (int digits = 0; ZSS_IsSettingDigit(*p); ++p, ++digits)
        if (digits < 10) value = value * 10 + static_cast<uint64_t>(*p - '0');
    *number = static_cast<uint16_t>(value);
    return p;
}

bool ZSS_GusParseSettings(const char* ultrasnd, ZSS_GusSettingsRecord* settings) {
    if (ultrasnd == nullptr || *ultrasnd == '\0') return false;
    ZSS_GusSettingsRecord s = *settings;
    const char* p = ReadPort(ultrasnd, &s.Port);
    uint16_t* const numbers[] = {&s.PlayDma, &s.RecordDma, &s.Gf1Irq, &s.MidiIrq};
    for (uint16_t* n : numbers)
        if (p != nullptr) p = ReadDecimal(p, n);
    if (p == nullptr) return false;
    *settings = s;
    return true;
}
