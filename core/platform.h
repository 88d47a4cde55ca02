// What the platform-independent library needs from the platform layer under it.
#pragma once
#include <cstdint>

// The processor's interrupt flag: the periodic routine never runs between these two calls.
// Calls nest.
void ZSS_DisableInterrupts();
void ZSS_EnableInterrupts();

// Host address of `size` bytes at `offset` within the segment that `selector` names, or null
// when the range lies outside it. Selector 0 is not a segment: callers use host addresses then.
uint8_t* ZSS_SelectorAddress(uint16_t selector, uint32_t offset, uint32_t size);

// Bring up and take down the platform under a program (the emulated machine and its cards).
void ZSS_PlatformStartup();
void ZSS_PlatformShutdown();

// Says again, on standard error, what the platform said at start-up that a full screen has
// covered since (that there was no sound device, so the music played silently).
void ZSS_PlatformRepeatNotices();

// The pause of the programs' key-wait loops: none on DOS, a 32 ms sleep on OS/2.
void ZSS_KeyWaitPause();
