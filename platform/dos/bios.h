// The parts of the PC BIOS the programs meet: the data area's time of day, the default hardware
// interrupt handlers, and the video services behind interrupt 10h.
#pragma once
#include <cstdint>

constexpr uint32_t ZSS_BIOS_TICK_COUNT = 0x46C;     // 0040:006Ch, 32-bit ticks since midnight
constexpr uint32_t ZSS_BIOS_DAY_ROLLOVER = 0x470;   // 0040:0070h, set when the count passes midnight
constexpr uint32_t ZSS_BIOS_TICKS_PER_DAY = 0x1800B0;

// Seeds the tick count from the host's time of day, clears the rollover byte, resets the video
// state to the 80x25 text mode and points every hardware interrupt vector at the host's default
// handlers (IRQ 0: the BIOS clock).
void ZSS_BiosReset();

uint32_t ZSS_BiosTickCount();
void ZSS_BiosSetTickCount(uint32_t ticks);
uint8_t ZSS_BiosDayRollover();
void ZSS_BiosSetDayRollover(uint8_t value);

// Interrupt 10h as far as the programs use it: AX=0003h sets the 80x25 colour text mode,
// AX=1112h BL=0 loads the 8x8 font, which turns it into 50 rows.
void ZSS_BiosVideoInterrupt(uint16_t ax, uint8_t bl);
uint8_t ZSS_BiosVideoMode();
bool ZSS_BiosFont8x8();
uint32_t ZSS_BiosTextRows();
