// Both controllers share one lock: the program programs them while a card's event pulls data.
#include "platform/machine/dma8237.h"

#include <mutex>

#include "platform/machine/memory.h"
#include "platform/machine/port_bus.h"

namespace machine {

namespace {
// Port writes set a base register and its current twin together; transfers advance only the
// current pair, and auto-init reloads it from the base. Counts hold the number of units less one,
// so 0 still moves one unit.
struct Channel {
    uint16_t BaseAddress;
    uint16_t BaseCount;
    uint16_t CurrentAddress;
    uint16_t CurrentCount;
    uint8_t Mode;
    bool Masked;
    bool TerminalCount;
};

struct DmaController {
    Channel Channels[4];
    // Selects the high byte of the next address or count access. All four channels share it, for
    // reads and writes alike, so an odd number of accesses leaves the next one on the wrong half
    // until 0Ch or 0Dh clears it.
    bool FlipFlopHigh;
    uint8_t Command;
};

struct DmaMachine {
    std::mutex Lock;
    DmaController Chips[2];   // 0: channels 0-3, 1: channels 4-7
    uint8_t Pages[16];     // ports 80h-8Fh
};
}  // namespace

static DmaMachine Dma;

// Page register port of each channel.
static constexpr uint8_t PagePorts[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};

static constexpr uint8_t ModeTransferMask = 0x0C;
// Named from the memory's side: the controller reads memory and hands the data to the device.
static constexpr uint8_t ModeRead = 0x08;
static constexpr uint8_t ModeAutoInit = 0x10;
static constexpr uint8_t ModeDecrement = 0x20;

// Channel 5 is channel 1 of chip 1. The caller holds Dma.Lock for as long as it uses the
// reference.
static Channel& ChannelOf(uint8_t channel) { return Dma.Chips[(channel >> 2) & 1].Channels[channel & 3]; }

// Channel 1 with page 02h and address 1234h gives 21234h; channel 5 with page 03h and address
// 8000h gives 30000h. The page never changes as the address advances, so a block wraps inside its
// page.
static uint32_t Physical(uint8_t channel, uint16_t address) {
    uint8_t page = Dma.Pages[PagePorts[channel & 7] & 0x0F];
    if (channel < 4) return (static_cast<uint32_t>(page) << 16) | address;
    // Word channels address 128 KB pages: the page's low bit is replaced by address bit 16.
    return (static_cast<uint32_t>(page & 0xFE) << 16) | (static_cast<uint32_t>(address) << 1);
}

static uint8_t MemoryByte(uint32_t physical) {
    return physical < CONVENTIONAL_SIZE ? PhysicalMemory()[physical] : 0xFF;
}

// Register `reg` (0..15) of controller `c`.
static void WriteRegister(DmaController& c, uint8_t reg, uint8_t value) {
    if (reg < 8) {
        Channel& ch = c.Channels[reg >> 1];
        bool high = c.FlipFlopHigh;
        c.FlipFlopHigh = !high;
        uint16_t& base = (reg & 1) ? ch.BaseCount : ch.BaseAddress;
        // Low byte first: 34h then 12h gives 1234h. The current register is refreshed after each
        // half, so between the two writes it holds a mix of new and old bytes.
        base = high ? static_cast<uint16_t>((base & 0x00FF) | (value << 8)) : static_cast<uint16_t>((base & 0xFF00) | value);
        if (reg & 1)
            ch.CurrentCount = base;
        else
            ch.CurrentAddress = base;
        return;
    }
    switch (reg) {
        case 0x08: c.Command = value; return;
        case 0x0A: c.Channels[value & 3].Masked = (value & 0x04) != 0; return;
        case 0x0B: c.Channels[value & 3].Mode = value; return;
        case 0x0C: c.FlipFlopHigh = false; return;
        // Master clear masks all four channels but leaves their addresses, counts and modes in
        // place.
        case 0x0D:
            c.FlipFlopHigh = false;
            c.Command = 0;
            for (Channel& ch : c.Channels) {
                ch.Masked = true;
                ch.TerminalCount = false;
            }
            return;
        case 0x0E:
            for (Channel& ch : c.Channels) ch.Masked = false;
            return;
        case 0x0F:
            for (int i = 0; i < 4; ++i) c.Channels[i].Masked = (value & (1u << i)) != 0;
            return;
        default: return;  // 09h, software requests: nothing here transfers on request
    }
}

static uint8_t ReadRegister(DmaController& c, uint8_t reg) {
    if (reg < 8) {
        Channel& ch = c.Channels[reg >> 1];
        uint16_t value = (reg & 1) ? ch.CurrentCount : ch.CurrentAddress;
        bool high = c.FlipFlopHigh;
        c.FlipFlopHigh = !high;
        return static_cast<uint8_t>(high ? value >> 8 : value);
    }
    if (reg == 0x08) {  // status: terminal counts, cleared by the read
        uint8_t status = 0;
        for (int i = 0; i < 4; ++i)
            if (c.Channels[i].TerminalCount) {
                status |= static_cast<uint8_t>(1u << i);
                c.Channels[i].TerminalCount = false;
            }
        return status;
    }
    return 0xFF;
}

static uint8_t DmaIn(void*, uint16_t port) {
    std::lock_guard<std::mutex> lock(Dma.Lock);
    if (port < 0x10) return ReadRegister(Dma.Chips[0], static_cast<uint8_t>(port));
    if (port >= 0xC0 && port < 0xE0) {
        // The second controller's registers sit two ports apart: D4h becomes register 0Ah, the
        // single-channel mask.
        if (port & 1) return 0xFF;
        return ReadRegister(Dma.Chips[1], static_cast<uint8_t>((port - 0xC0) >> 1));
    }
    if (port >= 0x80 && port < 0x90) return Dma.Pages[port & 0x0F];
    return 0xFF;
}

static void DmaOut(void*, uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> lock(Dma.Lock);
    if (port < 0x10) {
        WriteRegister(Dma.Chips[0], static_cast<uint8_t>(port), value);
    } else if (port >= 0xC0 && port < 0xE0) {
        if ((port & 1) == 0) WriteRegister(Dma.Chips[1], static_cast<uint8_t>((port - 0xC0) >> 1), value);
    } else if (port >= 0x80 && port < 0x90) {
        Dma.Pages[port & 0x0F] = value;
    }
}

static const PortChip DmaPorts = {DmaIn, DmaOut, nullptr, nullptr};

void DmaReset() {
    {
        // DmaIn and DmaOut take this same lock; the inner block releases it before the port calls
        // below.
        std::lock_guard<std::mutex> lock(Dma.Lock);
        for (DmaController& c : Dma.Chips) {
            c = DmaController{};
            for (Channel& ch : c.Channels) ch.Masked = true;
        }
        for (uint8_t& page : Dma.Pages) page = 0;
    }
    ReleasePorts(0x00, 0x10);
    ReleasePorts(0xC0, 0x20);
    ReleasePorts(0x81, 0x0F);
    ClaimPorts(0x00, 0x10, &DmaPorts, nullptr);
    ClaimPorts(0xC0, 0x20, &DmaPorts, nullptr);
    // 80h is the POST diagnostic port, not a page register.
    ClaimPorts(0x81, 0x0F, &DmaPorts, nullptr);
}

// Units are bytes on channels 0-3 and words on 4-7, where `out` needs room for two bytes per unit.
// Returns the units moved, fewer than asked when the terminal count ends the transfer, and 0 when
// the channel is masked or set to another transfer type.
uint32_t DmaRead(uint8_t channel, uint8_t* out, uint32_t units) {
    if (channel > 7 || out == nullptr) return 0;
    std::lock_guard<std::mutex> lock(Dma.Lock);
    Channel& ch = ChannelOf(channel);
    if (ch.Masked || (ch.Mode & ModeTransferMask) != ModeRead) return 0;
    const bool wide = channel >= 4;
    const int step = (ch.Mode & ModeDecrement) ? -1 : 1;
    uint32_t moved = 0;
    while (moved < units) {
        uint32_t at = Physical(channel, ch.CurrentAddress);
        if (wide) {
            out[2 * moved] = MemoryByte(at);
            out[2 * moved + 1] = MemoryByte(at + 1);
        } else {
            out[moved] = MemoryByte(at);
        }
        ++moved;
        ch.CurrentAddress = static_cast<uint16_t>(ch.CurrentAddress + step);
        // Tested before the decrement: a count of 3 moves four units (3, 2, 1, 0) and ends at
        // FFFFh, as terminal count is reached on the step past zero.
        if (ch.CurrentCount-- != 0) continue;
        ch.TerminalCount = true;
        // Auto-init carries on within the same call, so one request may run through a ring
        // buffer's end and back to its start.
        if (ch.Mode & ModeAutoInit) {
            ch.CurrentAddress = ch.BaseAddress;
            ch.CurrentCount = ch.BaseCount;
        } else {
            // Later calls return 0 until the program unmasks the channel.
            ch.Masked = true;
            break;
        }
    }
    return moved;
}

// Unlike a read of the status port, this leaves the terminal count flag set. Channel numbers wrap
// to 0-7.
DmaChannelState DmaSnapshot(uint8_t channel) {
    std::lock_guard<std::mutex> lock(Dma.Lock);
    const Channel& ch = ChannelOf(channel & 7);
    return DmaChannelState{ch.BaseAddress, ch.BaseCount, ch.CurrentAddress, ch.CurrentCount,
                               Dma.Pages[PagePorts[channel & 7] & 0x0F], ch.Mode, ch.Masked, ch.TerminalCount};
}

// Address of the next unit to be moved, not of the last one.
uint32_t DmaCurrentPhysical(uint8_t channel) {
    std::lock_guard<std::mutex> lock(Dma.Lock);
    return Physical(channel & 7, ChannelOf(channel & 7).CurrentAddress);
}

}  // namespace machine
