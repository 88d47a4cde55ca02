// The two 8237 DMA controllers: channels 0-3 move bytes (ports 00h-0Fh), channels 4-7 move
// 16-bit words (ports C0h-DEh, even ports only); the page registers sit at 81h-8Fh. Cards pull
// their data through DmaRead from conventional memory.
#pragma once
#include <cstdint>

namespace machine {

// Power-on state: every channel masked, flip-flops clear. Claims the controllers' ports.
void DmaReset();

// Moves up to `units` bytes (channels 0-3) or words (4-7) from memory to the device, as a
// read transfer of the channel's programmed mode, into `out` (units or 2 × units bytes).
// Returns how many moved: none while the channel is masked or not programmed for a read
// transfer; fewer when a transfer without auto-initialisation reaches its terminal count,
// which masks the channel. Memory beyond the first megabyte reads as FFh.
uint32_t DmaRead(uint8_t channel, uint8_t* out, uint32_t units);

struct DmaChannelState {
    uint16_t BaseAddress;
    uint16_t BaseCount;
    uint16_t CurrentAddress;
    uint16_t CurrentCount;
    uint8_t Page;
    uint8_t Mode;  // as written, channel bits included
    bool Masked;
    bool TerminalCount;  // reached since the status register was last read
};
DmaChannelState DmaSnapshot(uint8_t channel);

// Physical address the channel's current address register points at.
uint32_t DmaCurrentPhysical(uint8_t channel);

}  // namespace machine
