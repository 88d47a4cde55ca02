#include "platform/dos/ports.h"

#include "platform/machine/port_bus.h"

uint8_t ZSS_PortIn8(uint16_t port) { return ZSS_MachineIn8(port); }
void ZSS_PortOut8(uint16_t port, uint8_t value) { ZSS_MachineOut8(port, value); }
uint16_t ZSS_PortIn16(uint16_t port) { return ZSS_MachineIn16(port); }
void ZSS_PortOut16(uint16_t port, uint16_t value) { ZSS_MachineOut16(port, value); }
