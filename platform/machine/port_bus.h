// The I/O port bus: byte and word accesses go to the chip that claimed the port. A port no chip
// claims reads 0xFF and ignores writes, as an empty ISA bus does.
#pragma once
#include <cstdint>

namespace machine {

// A chip's port routines. The word routines may be null: a word access then becomes two byte
// accesses, at the port and the port after it, as an 8-bit card sees it.
struct PortChip {
    uint8_t (*In8)(void* context, uint16_t port);
    void (*Out8)(void* context, uint16_t port, uint8_t value);
    uint16_t (*In16)(void* context, uint16_t port);
    void (*Out16)(void* context, uint16_t port, uint16_t value);
};

// Claims ports first..first+count-1 for `chip`. Fails, claiming nothing, when one of them is
// already claimed or the claim table is full.
bool ClaimPorts(uint16_t first, uint32_t count, const PortChip* chip, void* context);
// Gives the ports back (whoever claimed them).
void ReleasePorts(uint16_t first, uint32_t count);

uint8_t In8(uint16_t port);
void Out8(uint16_t port, uint8_t value);
uint16_t In16(uint16_t port);
void Out16(uint16_t port, uint16_t value);

}  // namespace machine
