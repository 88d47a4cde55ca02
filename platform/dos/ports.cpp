/*
 * Forwards port reads and writes of both widths to the machine's bus, keeping no state of its own.
 */
#include "platform/dos/ports.h"

#include "platform/machine/port_bus.h"

uint8_t ZSS_PortIn8(uint16_t port) { return machine::In8(port); }
void ZSS_PortOut8(uint16_t port, uint8_t value) { machine::Out8(port, value); }
uint16_t ZSS_PortIn16(uint16_t port) { return machine::In16(port); }
void ZSS_PortOut16(uint16_t port, uint16_t value) { machine::Out16(port, value); }
