// The DPMI host services of the DOS build, one call per function, named after the function
// number so drivers read as they would under a real host.
#pragma once
#include <cstdint>

#include "platform/dos/vectors.h"

// Whether the program runs under a DPMI host: always, in this build.
bool ZSS_RunningUnderDpmi();

// 0006h: linear base address of a selector's segment.
bool ZSS_DpmiGetSegmentBase(uint16_t selector, uintptr_t* base);

// 0100h: a block of `paragraphs` 16-byte paragraphs below 1 MB (linear = physical address),
// with its real-mode segment and a selector for it. On failure `largest` (if given) receives
// the largest block available, in paragraphs. 0101h: frees the block of that selector.
bool ZSS_DpmiAllocateDosMemory(uint32_t paragraphs, uint16_t* segment, uint16_t* selector,
                               uint32_t* largest = nullptr);
bool ZSS_DpmiFreeDosMemory(uint16_t selector);

// 0204h / 0205h: the protected-mode vector of an interrupt.
bool ZSS_DpmiGetProtectedVector(uint8_t interrupt, ZSS_ProtectedVector* vector);
bool ZSS_DpmiSetProtectedVector(uint8_t interrupt, ZSS_ProtectedVector vector);

// The vector a program installs for one of its own handlers: its code selector and the handler.
ZSS_ProtectedVector ZSS_ProgramVector(ZSS_InterruptHandler handler);

// 0600h / 0601h: lock and unlock a linear region. Nothing pages here, but every call is recorded:
// an unlock must match an earlier lock of the same region.
bool ZSS_DpmiLockRegion(uintptr_t linear, uint32_t size);
bool ZSS_DpmiUnlockRegion(uintptr_t linear, uint32_t size);
uint32_t ZSS_DpmiLockedRegionCount();  // locks not yet undone
uint32_t ZSS_DpmiLockCalls();          // every 0600h since start-up

// 0300h: simulate a real-mode interrupt, with the register block of the real service.
struct ZSS_RealModeRegisters {
    uint32_t EDI, ESI, EBP, Reserved, EBX, EDX, ECX, EAX;
    uint16_t Flags, ES, DS, FS, GS, IP, CS, SP, SS;
};
// Interrupt 10h (video: AX=0003h mode set, AX=1112h BL=0 8x8 font) and 2Fh AX=1680h (give up
// the rest of the time slice) are served; any other call returns with the registers unchanged.
bool ZSS_DpmiSimulateRealModeInterrupt(uint8_t interrupt, ZSS_RealModeRegisters* registers);

// Start-up state: no DOS blocks, no locks.
void ZSS_DpmiReset();
