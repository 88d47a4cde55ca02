// ISA DMA for the sound cards: the 8237 channel registers, and one buffer in conventional
// memory whose 16 KB region never crosses a 64 KB page.
#pragma once
#include <cstdint>

struct ZSS_DmaPortTable {
    uint8_t Page[8];
    uint8_t Address[8];
    uint8_t Count[8];
    uint8_t SingleMask[8];
    uint8_t Mode[8];
    uint8_t ClearFlipFlop[8];
};
extern const ZSS_DmaPortTable ZSS_DmaPorts;

// Mode register bits (ZSS_ProgramDma adds the channel), and the single mask register's bit
// that masks the channel named in its low two bits.
constexpr uint8_t ZSS_DMA_READ = 0x08;  // memory to the device
constexpr uint8_t ZSS_DMA_AUTO_INIT = 0x10;
constexpr uint8_t ZSS_DMA_SINGLE = 0x40;
constexpr uint8_t ZSS_DMA_MASK_ON = 0x04;

constexpr uint32_t ZSS_DMA_BLOCK_BYTES = 32768;
constexpr uint32_t ZSS_DMA_REGION_BYTES = 16384;

extern uint16_t ZSS_DmaSelector;  // 0 when no buffer is held
extern uint16_t ZSS_DmaSegment;
extern uint32_t ZSS_DmaLinear;    // the region used, linear = physical address

// Leaves ZSS_DmaSelector 0 (and writes nothing) when conventional memory runs out.
void ZSS_AllocDmaBuffer();
void ZSS_FreeDmaBuffer();
void ZSS_ProgramDma(uint32_t channel, uint32_t address, uint32_t length, uint32_t mode);
void ZSS_MaskDma(uint32_t channel);

// The region within a block at `blockLinear`: the first half unless it would cross a page.
uint32_t ZSS_DmaRegionOf(uint32_t blockLinear);
