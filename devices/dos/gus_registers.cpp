// The GF1 register primitives.
#include "devices/dos/gus.h"
#include "platform/dos/ports.h"

uint16_t ZSS_GusPortAt(ZSS_GusPort port) {
    return static_cast<uint16_t>(ZSS_GusDevice.BasePort + static_cast<uint16_t>(port));
}

// The port reads serve as the delay; the last value is kept for ZSS_GusWrite8Settle.
static uint8_t DelayLast() {
    uint8_t last = 0;
    for (int i = 0; i < 7; ++i) last = ZSS_PortIn8(ZSS_GusPortAt(ZSS_GusPort::RegisterSelect));
    return last;
}

// The selection stays on the card until the next one, so select and data access must not be
// separated by other card accesses.
static void Select(ZSS_GusRegister reg) {
    ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::RegisterSelect), static_cast<uint8_t>(reg));
}

void ZSS_GusDelay() { DelayLast(); }

void ZSS_GusWrite8(ZSS_GusRegister reg, uint8_t value) {
    Select(reg);
    ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::Data8), value);
}

// The voice and volume control registers need the chip a moment to take the value.
void ZSS_GusWrite8Settle(ZSS_GusRegister reg, uint8_t value) {
    ZSS_GusWrite8(reg, value);
    // Puts back the value just read from this same port once the delay is over.
    ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::RegisterSelect), DelayLast());
}

void ZSS_GusWrite16(ZSS_GusRegister reg, uint16_t value) {
    Select(reg);
    ZSS_PortOut16(ZSS_GusPortAt(ZSS_GusPort::Data16), value);
}

uint8_t ZSS_GusRead8(ZSS_GusRegister reg) {
    Select(reg);
    return ZSS_PortIn8(ZSS_GusPortAt(ZSS_GusPort::Data8));
}

uint16_t ZSS_GusRead16(ZSS_GusRegister reg) {
    Select(reg);
    return ZSS_PortIn16(ZSS_GusPortAt(ZSS_GusPort::Data16));
}

void ZSS_GusSelectVoice(uint8_t voice) { ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::VoiceSelect), voice); }

// Sets the full address for each access: the low 16 bits, then the bits from 16 up.
static void SelectDram(uint32_t address) {
    ZSS_GusWrite16(ZSS_GusRegister::DramLow, static_cast<uint16_t>(address));
    ZSS_GusWrite8(ZSS_GusRegister::DramHigh, static_cast<uint8_t>(address >> 16));
}

void ZSS_GusPoke(uint32_t address, uint8_t value) {
    SelectDram(address);
    ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::DramData), value);
}

uint8_t ZSS_GusPeek(uint32_t address) {
    SelectDram(address);
    return ZSS_PortIn8(ZSS_GusPortAt(ZSS_GusPort::DramData));
}

// The high register takes the address from bit 7 up, the next one the low 7 bits at its top.
// Address 0x12345 is written as 0x246 and 0x8A00.
void ZSS_GusSetAddress(ZSS_GusRegister reg, uint32_t address) {
    ZSS_GusWrite16(reg, static_cast<uint16_t>(address / 128));
    ZSS_GusWrite16(static_cast<ZSS_GusRegister>(static_cast<uint8_t>(reg) + 1), static_cast<uint16_t>(address * 512));
}
