// The emulated Sound Blaster's ports: DSP reset, read, write and status, the acknowledge ports,
// and the mixer (SB Pro and later). The DSP never reports busy; it answers at once.
#include "platform/machine/soundblaster.h"

#include <cstring>

#include "platform/machine/pic.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/soundblaster_internal.h"

namespace machine {

namespace sb {
// The single card. The port routines, plug-in, unplug and snapshot take its Lock; the static
// helpers below rely on it being held.
Card Sb;
}
using sb::Sb;

static constexpr uint8_t ResetAnswer = 0xAA;

static uint16_t Version() { return static_cast<uint16_t>(Sb.Major << 8 | Sb.Minor); }
static bool Sb16() { return Sb.Major >= 4; }
static bool HasMixer() { return Sb.Major >= 3; }

// Appends to a ring whose tail is derived from head plus count, so there is no separate write
// index to keep in step.
static void Answer(uint8_t value) {
    if (Sb.QueueCount == sizeof Sb.Queue) return;  // a real DSP drops what nobody reads
    Sb.Queue[(Sb.QueueHead + Sb.QueueCount) % sizeof Sb.Queue] = value;
    ++Sb.QueueCount;
}

// Reads the DSP version and the jumpers, so both must be set before it runs.
static void MixerDefaults() {
    std::memset(Sb.Mixer, 0, sizeof Sb.Mixer);
    // Mono, output filter on; the SB 16 reports its jumpered IRQ and DMA channels.
    Sb.Mixer[0x0E] = 0x00;
    if (Sb16()) {
        uint8_t irqBits = 0;
        switch (Sb.Jumpers.Irq) {
            case 2: case 9: irqBits = 0x01; break;
            case 5: irqBits = 0x02; break;
            case 7: irqBits = 0x04; break;
            case 10: irqBits = 0x08; break;
            default: break;
        }
        Sb.Mixer[0x80] = irqBits;
        uint8_t dmaBits = 0;
        // One bit per channel number: DMA 1 and DMA 5 together give 0x02 | 0x20 = 0x22.
        if (Sb.Jumpers.Dma8 != SB_NONE) dmaBits |= static_cast<uint8_t>(1u << Sb.Jumpers.Dma8);
        if (Sb.Jumpers.Dma16 != SB_NONE) dmaBits |= static_cast<uint8_t>(1u << Sb.Jumpers.Dma16);
        Sb.Mixer[0x81] = dmaBits;
    }
}

// Drops unread answers, a half-received command and pending interrupts. The queue is emptied
// before the answer goes in, so the ready byte is the first one read. Mixer registers, time
// constant, output rate and block size are not touched here.
static void DspReset() {
    ++Sb.Resets;
    sb::StopTransfer();
    Sb.QueueHead = Sb.QueueCount = 0;
    Sb.ArgsWanted = Sb.ArgCount = 0;
    Sb.HighSpeed = false;
    Sb.Speaker = false;
    Sb.Pending8 = Sb.Pending16 = false;
    Answer(ResetAnswer);
}

// Argument bytes that follow each command of this DSP; commands it does not know take none.
static uint8_t ArgumentCount(uint8_t command) {
    switch (command) {
        // Execute does nothing for 10h and 38h, but their data byte must still be consumed or it
        // would be taken for the next command.
        case 0x10: case 0x38: case 0x40: case 0xE0: return 1;
        case 0x14: case 0x48: return 2;
        case 0x41: case 0x42: return Sb16() ? 2 : 0;
        default: break;
    }
    if (Sb16() && command >= 0xB0 && command <= 0xCF) return 3;  // mode, length low, length high
    return 0;
}

static uint16_t Word(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | (high << 8)); }

// Major and minor share one word, so 2.01 compares as 0x0201 and 2.00 falls just short.
static bool HighSpeedCapable() { return Version() >= 0x201; }

// Returns the IRQ bits (1: 8-bit, 2: 16-bit) that the command asks to raise.
static uint8_t Execute(uint8_t command) {
    const uint8_t* a = Sb.Args;
    // The older play commands carry no channel count; on a card with a mixer, bit 1 of register
    // 0Eh selects stereo for them.
    bool stereoMixer = HasMixer() && (Sb.Mixer[0x0E] & 0x02) != 0;
    uint8_t legacyChannels = stereoMixer ? 2 : 1;
    switch (command) {
        // Lengths arrive low byte first and one less than the count: FFh 07h is 0x7FF, so 2048 is
        // passed on.
        case 0x14: sb::StartTransfer(false, false, false, 1, Word(a[0], a[1]) + 1u); return 0;
        case 0x1C: sb::StartTransfer(false, false, true, legacyChannels, Sb.BlockSize + 1u); return 0;
        case 0x40: Sb.TimeConstant = a[0]; return 0;
        // High byte first, unlike the lengths: 56h 22h gives 0x5622 = 22050.
        case 0x41: Sb.OutputRate = static_cast<uint16_t>(a[0] << 8 | a[1]); return 0;
        case 0x48: Sb.BlockSize = Word(a[0], a[1]); return 0;
        case 0x90:
        case 0x91:
            if (!HighSpeedCapable()) return 0;
            // Until the next reset the DSP takes no further commands.
            Sb.HighSpeed = true;
            // 90h is the auto-initialised form and 91h the single one; both take their length from
            // the block size that 48h sets.
            sb::StartTransfer(false, false, command == 0x90, legacyChannels, Sb.BlockSize + 1u);
            return 0;
        case 0xD1: Sb.Speaker = true; return 0;
        case 0xD3: Sb.Speaker = false; return 0;
        case 0xD8: Answer(Sb.Speaker ? 0xFF : 0x00); return 0;
        case 0xD9:
            // Acts on a 16-bit transfer only; DAh is the 8-bit counterpart, so neither cuts off
            // the other width.
            if (Sb.Play.Playing && Sb.Play.Wide) sb::StopTransfer();
            return 0;
        case 0xDA:
            if (Sb.Play.Playing && !Sb.Play.Wide) sb::StopTransfer();
            return 0;
        // AAh comes back as 55h, which lets a program check that a DSP is answering.
        case 0xE0: Answer(static_cast<uint8_t>(~a[0])); return 0;
        case 0xE1: Answer(Sb.Major); Answer(Sb.Minor); return 0;
        case 0xF2: return 1;
        case 0xF3: return Sb16() ? 2 : 0;
        default: break;
    }
    // Commands with bit 3 set start nothing, though their three argument bytes have been consumed
    // by now.
    if (Sb16() && command >= 0xB0 && command <= 0xCF && (command & 0x08) == 0) {
        // Bxh 16-bit, Cxh 8-bit; bit 2 auto-initialised; mode bit 4 signed, bit 5 stereo.
        bool wide = command < 0xC0;
        uint8_t mode = a[0];
        // B6h with mode 30h and length FFh 03h gives 16-bit, signed, auto-initialised, stereo and
        // a length of 1024.
        sb::StartTransfer(wide, (mode & 0x10) != 0, (command & 0x04) != 0, (mode & 0x20) ? 2 : 1,
                              Word(a[1], a[2]) + 1u);
    }
    return 0;
}

// Collects a command byte by byte: the first byte fixes how many arguments follow, and Execute
// runs on the last of them, or at once when there are none. For 14h FFh 07h, ArgsWanted goes 2, 1,
// 0 and the third byte starts the transfer. Returns Execute's IRQ bits, or 0 while the command is
// incomplete.
static uint8_t DspWrite(uint8_t value) {
    // The log records arguments and ignored bytes too; the running count picks the slot, so the
    // newest bytes overwrite the oldest.
    Sb.Commands[Sb.CommandCount % sizeof Sb.Commands] = value;
    ++Sb.CommandCount;
    if (Sb.HighSpeed) return 0;
    if (Sb.ArgsWanted > 0) {
        Sb.Args[Sb.ArgCount++] = value;
        if (--Sb.ArgsWanted > 0) return 0;
        return Execute(Sb.Command);
    }
    Sb.Command = value;
    Sb.ArgCount = 0;
    Sb.ArgsWanted = ArgumentCount(value);
    if (Sb.ArgsWanted > 0) return 0;
    return Execute(value);
}

// Offsets count from the jumpered base port. Reading 0Eh or 0Fh is itself the acknowledge: it
// clears the pending flag that SbOut checks before raising again.
static uint8_t SbIn(void*, uint16_t port) {
    std::lock_guard<std::mutex> lock(Sb.Lock);
    switch (port - Sb.Jumpers.Port) {
        case 0x05: return HasMixer() ? Sb.Mixer[Sb.MixerIndex] : 0xFF;
        case 0x0A:
            if (Sb.QueueCount > 0) {
                Sb.LastRead = Sb.Queue[Sb.QueueHead];
                Sb.QueueHead = static_cast<uint8_t>((Sb.QueueHead + 1) % sizeof Sb.Queue);
                --Sb.QueueCount;
            }
            // With nothing queued, the last byte read is returned again.
            return Sb.LastRead;
        case 0x0C: return 0x7F;  // never busy
        case 0x0E:
            Sb.Pending8 = false;
            // Bit 7 says whether an answer is waiting.
            return Sb.QueueCount > 0 ? 0xFF : 0x7F;
        case 0x0F:
            if (!Sb16()) return 0xFF;
            Sb.Pending16 = false;
            return 0xFF;
        default: return 0xFF;
    }
}

static void SbOut(void*, uint16_t port, uint8_t value) {
    uint8_t raise = 0;
    {
        std::lock_guard<std::mutex> lock(Sb.Lock);
        switch (port - Sb.Jumpers.Port) {
            case 0x04:
                if (HasMixer()) Sb.MixerIndex = value;
                break;
            case 0x05:
                if (!HasMixer()) break;
                // Writing any value to register 0 restores the defaults.
                if (Sb.MixerIndex == 0x00) {
                    MixerDefaults();
                } else if (Sb.MixerIndex < 0x80 || !Sb16()) {
                    Sb.Mixer[Sb.MixerIndex] = value;  // the SB 16's resource registers stay as jumpered
                }
                break;
            case 0x06:
                // A reset takes a 1 followed by a 0; a 0 with no 1 before it does nothing.
                if (value & 1) {
                    Sb.ResetHigh = true;
                } else if (Sb.ResetHigh) {
                    Sb.ResetHigh = false;
                    DspReset();
                }
                break;
            case 0x0C: raise = DspWrite(value); break;
            default: break;
        }
        // An interrupt of a width that is still unacknowledged is not raised again. These tests
        // must come before the flags are set below, or they would cancel every raise.
        if ((raise & 1) && Sb.Pending8) raise &= static_cast<uint8_t>(~1u);
        if ((raise & 2) && Sb.Pending16) raise &= static_cast<uint8_t>(~2u);
        if (raise & 1) Sb.Pending8 = true;
        if (raise & 2) Sb.Pending16 = true;
        // Without a jumpered IRQ the pending flags are still set, but nothing is raised or
        // counted.
        if (Sb.Jumpers.Irq == SB_NONE) raise = 0;
        if (raise) ++Sb.Interrupts;
    }
    // Outside the lock: the handler may run at once and come back to these ports.
    if (raise) PicRaise(Sb.Jumpers.Irq);
}

static const PortChip SbPorts = {SbIn, SbOut, nullptr, nullptr};

bool SoundBlasterPlugIn(uint8_t dspMajor, uint8_t dspMinor, const SoundBlasterJumpers& jumpers,
                            const ZSS_CardAudioOps* audio) {
    // Must come before the lock, which it takes itself and which is not recursive. It also frees
    // the old ports, so plugging in again at the same base can succeed.
    SoundBlasterUnplug();
    std::lock_guard<std::mutex> lock(Sb.Lock);
    // If the claim is refused, the previous card is already gone and Present stays false.
    if (!ClaimPorts(jumpers.Port, 16, &SbPorts, nullptr)) return false;
    uint32_t generation = Sb.Play.Generation;
    Sb.Present = true;
    Sb.Major = dspMajor;
    Sb.Minor = dspMinor;
    Sb.Jumpers = jumpers;
    if (dspMajor < 4) Sb.Jumpers.Dma16 = SB_NONE;
    Sb.Audio = audio;
    Sb.ResetHigh = false;
    Sb.QueueHead = Sb.QueueCount = 0;
    Sb.LastRead = 0;
    Sb.ArgsWanted = Sb.ArgCount = 0;
    Sb.Speaker = Sb.HighSpeed = false;
    Sb.TimeConstant = 0;
    Sb.OutputRate = 11025;
    Sb.BlockSize = 0x7FF;
    Sb.MixerIndex = 0;
    MixerDefaults();
    Sb.Pending8 = Sb.Pending16 = false;
    Sb.Play = sb::Transfer{};
    // The generation moves on across the clearing of Play instead of restarting, so a number from
    // before the plug-in does not match the new one.
    Sb.Play.Generation = generation + 1;
    Sb.BlocksPlayed = Sb.Interrupts = 0;
    Sb.Resets = 0;
    Sb.CommandCount = 0;
    return true;
}

void SoundBlasterUnplug() {
    {
        std::lock_guard<std::mutex> lock(Sb.Lock);
        if (Sb.Present) {
            sb::StopTransfer();
            // Relies on the jumpers still being those the ports were claimed with.
            ReleasePorts(Sb.Jumpers.Port, 16);
            Sb.Present = false;
        }
    }
    // Runs with the lock released, and also when no card was present.
    sb::CloseSink();
}

SoundBlasterState SoundBlasterSnapshot() {
    std::lock_guard<std::mutex> lock(Sb.Lock);
    SoundBlasterState s{};
    s.Present = Sb.Present;
    s.Playing = Sb.Play.Playing;
    s.Speaker = Sb.Speaker;
    s.HighSpeed = Sb.HighSpeed;
    s.Wide = Sb.Play.Wide;
    s.Signed = Sb.Play.Signed;
    s.AutoInit = Sb.Play.AutoInit;
    s.Channels = Sb.Play.Channels;
    s.DmaChannel = Sb.Play.DmaChannel;
    s.TimeConstant = Sb.TimeConstant;
    s.MixerOutput = Sb.Mixer[0x0E];
    s.OutputRate = Sb.OutputRate;
    s.BlockSize = Sb.BlockSize;
    s.SinkRate = Sb.Play.SinkRate;
    s.BlockUnits = Sb.Play.BlockUnits;
    s.BlocksPlayed = Sb.BlocksPlayed;
    s.Interrupts = Sb.Interrupts;
    s.Resets = Sb.Resets;
    s.CommandCount = Sb.CommandCount;
    // Copies the log oldest byte first. Until the ring fills, that starts at slot 0; afterwards it
    // starts at the slot the next write would overwrite.
    uint32_t kept = Sb.CommandCount < sizeof Sb.Commands ? Sb.CommandCount : sizeof Sb.Commands;
    for (uint32_t i = 0; i < kept; ++i)
        s.Commands[i] = Sb.Commands[(Sb.CommandCount - kept + i) % sizeof Sb.Commands];
    return s;
}

}  // namespace machine
