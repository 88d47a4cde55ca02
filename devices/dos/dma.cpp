/*
 * Provides one 32 KB block of DOS memory for sound transfers and programs the 8237 controllers
 * through their ports. Allocation clears the whole block, then narrows ZSS_DmaLinear to the 16 KB
 * half that ZSS_DmaRegionOf picks, while ZSS_DmaSelector still stands for the whole block and is
 * what frees it. ZSS_ProgramDma takes a physical address and a length in bytes, whichever channel
 * is used.
 */
#include "devices/dos/dma.h"

#include "core/platform.h"
#include "platform/dos/dpmi.h"
#include "platform/dos/ports.h"
#include "platform/dos/selectors.h"

const ZSS_DmaPortTable ZSS_DmaPorts = {
    {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A},
    {0x00, 0x02, 0x04, 0x06, 0xC0, 0xC4, 0xC8, 0xCC},
    {0x01, 0x03, 0x05, 0x07, 0xC2, 0xC6, 0xCA, 0xCE},
    {0x0A, 0x0A, 0x0A, 0x0A, 0xD4, 0xD4, 0xD4, 0xD4},
    {0x0B, 0x0B, 0x0B, 0x0B, 0xD6, 0xD6, 0xD6, 0xD6},
    {0x0C, 0x0C, 0x0C, 0x0C, 0xD8, 0xD8, 0xD8, 0xD8},
};

uint16_t ZSS_DmaSelector = 0;
uint16_t ZSS_DmaSegment = 0;
uint32_t ZSS_DmaLinear = 0;

static constexpr uint32_t PageSize = 0x10000;
static constexpr uint32_t ChannelBits = 0x03;

// A block at 0x1E000 has offset 0xE000 in its page, and 0xE000 + 0x4000 passes 0x10000, so the
// result is 0x22000. The second half then starts just past the boundary and cannot reach the next
// one.
uint32_t ZSS_DmaRegionOf(uint32_t blockLinear) {
    // A region that ends exactly on the boundary still fits.
    if ((blockLinear & 0xFFFF) + ZSS_DMA_REGION_BYTES > PageSize) return blockLinear + ZSS_DMA_REGION_BYTES;
    return blockLinear;
}

void ZSS_AllocDmaBuffer() {
    uint16_t segment = 0, selector = 0;
    if (!ZSS_DpmiAllocateDosMemory(ZSS_DMA_BLOCK_BYTES / 16, &segment, &selector)) {
        ZSS_DmaSelector = 0;
        ZSS_DmaSegment = 0;
        ZSS_DmaLinear = 0;
        return;
    }
    ZSS_DmaSelector = selector;
    ZSS_DmaSegment = segment;
    ZSS_DmaLinear = static_cast<uint32_t>(segment) * 16u;
    // The card plays the buffer from the moment it starts: it must begin as silence.
    uint8_t* block = ZSS_SelectorAddress(ZSS_ConventionalSelector(), ZSS_DmaLinear, ZSS_DMA_BLOCK_BYTES);
    if (block != nullptr)
        for (uint32_t i = 0; i < ZSS_DMA_BLOCK_BYTES; ++i) block[i] = 0;
    ZSS_DmaLinear = ZSS_DmaRegionOf(ZSS_DmaLinear);
}

void ZSS_FreeDmaBuffer() {
    if (ZSS_DmaSelector != 0) ZSS_DpmiFreeDosMemory(ZSS_DmaSelector);
    ZSS_DmaSelector = 0;
    ZSS_DmaSegment = 0;
}

void ZSS_ProgramDma(uint32_t channel, uint32_t address, uint32_t length, uint32_t mode) {
    if (channel > 7) return;
    mode &= ~ChannelBits;
    uint16_t word;
    uint8_t page;
    // Channels 4-7 move 16-bit words, so address and length are halved. Address 0x3C000 gives word
    // 0xE000 and page 2: bit 16 already travels in the word address and is cleared from the page.
    if (channel >= 4) {
        length /= 2;
        word = static_cast<uint16_t>((address >> 1) & 0xFFFF);
        page = static_cast<uint8_t>((address >> 16) & 0xFE);
    } else {
        word = static_cast<uint16_t>(address & 0xFFFF);
        page = static_cast<uint8_t>((address >> 16) & 0xFF);
    }
    if (length == 0) return;
    const uint8_t c = static_cast<uint8_t>(channel & ChannelBits);
    // The controller makes one transfer more than its count: 16384 bytes are programmed as 0x3FFF.
    const uint16_t count = static_cast<uint16_t>(length - 1);
    const uint8_t maskOn = static_cast<uint8_t>(ZSS_DMA_MASK_ON + c);
    // The channel stays masked until everything is written. Clearing the flip-flop makes the next
    // address and count bytes count as low, then high.
    ZSS_PortOut8(ZSS_DmaPorts.SingleMask[channel], maskOn);
    ZSS_PortOut8(ZSS_DmaPorts.ClearFlipFlop[channel], maskOn);
    ZSS_PortOut8(ZSS_DmaPorts.Mode[channel], static_cast<uint8_t>(mode + c));
    ZSS_PortOut8(ZSS_DmaPorts.Page[channel], page);
    ZSS_PortOut8(ZSS_DmaPorts.Address[channel], static_cast<uint8_t>(word));
    ZSS_PortOut8(ZSS_DmaPorts.Address[channel], static_cast<uint8_t>(word >> 8));
    ZSS_PortOut8(ZSS_DmaPorts.Count[channel], static_cast<uint8_t>(count));
    ZSS_PortOut8(ZSS_DmaPorts.Count[channel], static_cast<uint8_t>(count >> 8));
    ZSS_PortOut8(ZSS_DmaPorts.SingleMask[channel], c);
}

void ZSS_MaskDma(uint32_t channel) {
    channel &= 7;
    ZSS_PortOut8(ZSS_DmaPorts.ClearFlipFlop[channel], 0);
    ZSS_PortOut8(ZSS_DmaPorts.SingleMask[channel], static_cast<uint8_t>((channel & ChannelBits) + ZSS_DMA_MASK_ON));
}
