// The GF1 register primitives.
#include "devices/dos/gus.h"
#include "platform/dos/ports.h"

static uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(ZSS_GusDevice.BasePort + offset); }

static uint8_t DelayLast() {
    uint8_t last = 0;
    for (int i = 0; i < 7; ++i) last = ZSS_PortIn8(Port(0x103));
    return last;
}

void ZSS_GusDelay() { DelayLast(); }

void ZSS_GusWrite8(uint8_t reg, uint8_t value) {
    ZSS_PortOut8(Port(0x103), reg);
    ZSS_PortOut8(Port(0x105), value);
}

// The voice and volume control registers need the chip a moment to take the value.
void ZSS_GusWrite8Settle(uint8_t reg, uint8_t value) {
    ZSS_GusWrite8(reg, value);
    ZSS_PortOut8(Port(0x103), DelayLast());
}

void ZSS_GusWrite16(uint8_t reg, uint16_t value) {
    ZSS_PortOut8(Port(0x103), reg);
    ZSS_PortOut16(Port(0x104), value);
}

uint8_t ZSS_GusRead8(uint8_t reg) {
    ZSS_PortOut8(Port(0x103), reg);
    return ZSS_PortIn8(Port(0x105));
}

uint16_t ZSS_GusRead16(uint8_t reg) {
    ZSS_PortOut8(Port(0x103), reg);
    return ZSS_PortIn16(Port(0x104));
}

void ZSS_GusSelectVoice(uint8_t voice) { ZSS_PortOut8(Port(0x102), voice); }

static void SelectDram(uint32_t address) {
    ZSS_GusWrite16(0x43, static_cast<uint16_t>(address));
    ZSS_GusWrite8(0x44, static_cast<uint8_t>(address >> 16));
}

void ZSS_GusPoke(uint32_t address, uint8_t value) {
    SelectDram(address);
    ZSS_PortOut8(Port(0x107), value);
}

uint8_t ZSS_GusPeek(uint32_t address) {
    SelectDram(address);
    return ZSS_PortIn8(Port(0x107));
}

void ZSS_GusSetAddress(uint8_t reg, uint32_t address) {
    ZSS_GusWrite16(reg, static_cast<uint16_t>(address / 128));
    ZSS_GusWrite16(static_cast<uint8_t>(reg + 1), static_cast<uint16_t>(address * 512));
}
