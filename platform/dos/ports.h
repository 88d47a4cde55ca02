// Port input and output of the DOS build: straight to the emulated machine's port bus.
#pragma once
#include <cstdint>

uint8_t ZSS_PortIn8(uint16_t port);
void ZSS_PortOut8(uint16_t port, uint8_t value);
uint16_t ZSS_PortIn16(uint16_t port);
void ZSS_PortOut16(uint16_t port, uint16_t value);
