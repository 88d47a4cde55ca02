// Blocks of conventional memory handed out by DPMI 0100h and taken back by 0101h.
#pragma once
#include <cstdint>

// Every block free again.
void ZSS_DosMemoryReset();

// First fit in the free conventional memory (64 KB up to 640 KB). On failure `largest` is the
// largest block still available, in paragraphs, as the real service reports it.
bool ZSS_DosAllocate(uint32_t paragraphs, uint16_t* segment, uint16_t* selector, uint32_t* largest);
bool ZSS_DosFree(uint16_t selector);

// Linear base and size in bytes of the block that `selector` names.
bool ZSS_DosBlockBounds(uint16_t selector, uint32_t* base, uint32_t* size);
uint32_t ZSS_DosBlockCount();
