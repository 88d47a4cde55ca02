/*
 * Keeps the BIOS clock as bytes in emulated memory, so a program reading the data area directly
 * sees the same count, and the video mode and font as two atomics. ZSS_BiosReset seeds them and
 * installs the default handlers; from then on BiosTimerInterrupt advances the clock.
 */
#include "platform/dos/bios.h"

#include <atomic>
#include <ctime>

#include "platform/dos/ports.h"
#include "platform/dos/selectors.h"
#include "platform/machine/memory.h"
#include "platform/machine/vectors.h"

// Written by the program at start-up and read by the console later, possibly from another thread.
static std::atomic<uint8_t> VideoMode{3};
static std::atomic<bool> Font8x8{false};

static uint32_t ReadLong(uint32_t address) {
    const uint8_t* m = machine::PhysicalMemory() + address;
    // The low byte comes first. The top byte is widened before its shift, since 0x80 or more
    // shifted by 24 would not fit an int.
    return static_cast<uint32_t>(m[0] | (m[1] << 8) | (m[2] << 16)) | (static_cast<uint32_t>(m[3]) << 24);
}

static void WriteLong(uint32_t address, uint32_t value) {
    uint8_t* m = machine::PhysicalMemory() + address;
    for (int i = 0; i < 4; ++i) m[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t ZSS_BiosTickCount() { return ReadLong(ZSS_BIOS_TICK_COUNT); }
void ZSS_BiosSetTickCount(uint32_t ticks) { WriteLong(ZSS_BIOS_TICK_COUNT, ticks); }
uint8_t ZSS_BiosDayRollover() { return machine::PhysicalMemory()[ZSS_BIOS_DAY_ROLLOVER]; }
void ZSS_BiosSetDayRollover(uint8_t value) { machine::PhysicalMemory()[ZSS_BIOS_DAY_ROLLOVER] = value; }

// The BIOS's interrupt 8: one tick per PIT cycle, which is 18.2 a second at divisor 65536.
static void BiosTimerInterrupt() {
    uint32_t ticks = ZSS_BiosTickCount() + 1;
    // From 0x1800AF the next tick makes 0x1800B0, so the count returns to 0 and the rollover byte
    // becomes 1, staying so until it is set back.
    if (ticks >= ZSS_BIOS_TICKS_PER_DAY) {
        ticks = 0;
        ZSS_BiosSetDayRollover(1);
    }
    ZSS_BiosSetTickCount(ticks);
    ZSS_PortOut8(0x20, 0x20);
}

// Every other line: acknowledge and return, as the host's reflector does for an unclaimed IRQ.
static void MasterDefaultInterrupt() { ZSS_PortOut8(0x20, 0x20); }
static void SlaveDefaultInterrupt() {
    // IRQ 8 to 15 arrive through the master, so both controllers need the end of interrupt.
    ZSS_PortOut8(0xA0, 0x20);
    ZSS_PortOut8(0x20, 0x20);
}

static uint32_t TicksSinceMidnight() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    uint64_t seconds = static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec;
    // The product needs 64 bits: noon, 43200 seconds, already passes 32 bits and gives 786520
    // ticks. The modulo turns a leap second's 86400 seconds, a full day's count, into 0.
    uint64_t ticks = seconds * 1193180u / 65536u;
    return static_cast<uint32_t>(ticks % ZSS_BIOS_TICKS_PER_DAY);
}

void ZSS_BiosReset() {
    ZSS_BiosSetTickCount(TicksSinceMidnight());
    ZSS_BiosSetDayRollover(0);
    VideoMode.store(3);
    Font8x8.store(false);
    uint16_t host = ZSS_HostCodeSelector();
    machine::SetVector(0x08, ZSS_MakeVector(host, BiosTimerInterrupt));
    for (uint8_t v = 0x09; v <= 0x0F; ++v) machine::SetVector(v, ZSS_MakeVector(host, MasterDefaultInterrupt));
    for (uint8_t v = 0x70; v <= 0x77; ++v) machine::SetVector(v, ZSS_MakeVector(host, SlaveDefaultInterrupt));
}

void ZSS_BiosVideoInterrupt(uint16_t ax, uint8_t bl) {
    // Bit 7 of AL only asks to keep the screen's contents, so AX=0083h also stores mode 3.
    if ((ax >> 8) == 0x00) {
        // A mode set reloads the mode's own font.
        VideoMode.store(static_cast<uint8_t>(ax & 0x7F));
        Font8x8.store(false);
    } else if (ax == 0x1112 && bl == 0) {
        Font8x8.store(true);
    }
}

uint8_t ZSS_BiosVideoMode() { return VideoMode.load(); }
bool ZSS_BiosFont8x8() { return Font8x8.load(); }
uint32_t ZSS_BiosTextRows() { return Font8x8.load() ? 50 : 25; }
