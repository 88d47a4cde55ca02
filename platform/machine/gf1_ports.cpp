// The GF1's port interface: the register file behind voice select, register select and the two
// data ports, DRAM through its address registers, mix control and the revision latch.
#include <mutex>

#include "platform/machine/gf1_internal.h"

namespace machine {

using gf1::Gus;

// Ports relative to the base port.
static constexpr uint16_t MixControlPort = 0x000;
static constexpr uint16_t VoiceSelectPort = 0x102;
static constexpr uint16_t RegisterSelectPort = 0x103;
static constexpr uint16_t DataLowPort = 0x104;
static constexpr uint16_t DataHighPort = 0x105;
static constexpr uint16_t DramPort = 0x107;
static constexpr uint16_t RevisionPort = 0x506;

static constexpr uint8_t ActiveVoicesRegister = 0x0E;
static constexpr uint8_t DramLowRegister = 0x43;
static constexpr uint8_t DramHighRegister = 0x44;
static constexpr uint8_t ResetRegister = 0x4C;
static constexpr uint8_t RampStatusRead = 0x8D;

// Registers written through the 16-bit data port; the rest take the byte at the high data port.
static bool Wide(uint8_t reg) {
    return reg == 0x01 || (reg >= 0x02 && reg <= 0x05) || reg == 0x09 || reg == 0x0A || reg == 0x0B ||
           reg == DramLowRegister;
}

static bool VoiceRegister(uint8_t reg) { return reg <= 0x0D; }

// Lock held.
static void WriteRegister(uint8_t reg, uint16_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    if (VoiceRegister(reg)) {
        gf1::CatchUp();
        Gf1SynthWrite(Gus.Synth, Gus.VoiceSelect, reg, value);
        if (reg == 0x00 && gf1::AwaitingVoice() && (Gus.Reset & 1) && Gf1SynthAnyVoicePlaying(Gus.Synth))
            gf1::WantSink();
        return;
    }
    switch (reg) {
    case ActiveVoicesRegister: {
        gf1::CatchUp();
        const uint32_t rate = Gf1SynthRate(Gus.Synth);
        Gf1SynthSetActiveVoices(Gus.Synth, byte);
        gf1::RateMayHaveChanged(rate);
        break;
    }
    case DramLowRegister: Gus.DramAddress = (Gus.DramAddress & 0xFF0000u) | value; break;
    case DramHighRegister: Gus.DramAddress = (Gus.DramAddress & 0xFFFFu) | (uint32_t{byte} << 16); break;
    case ResetRegister: {
        gf1::CatchUp();
        const uint32_t rate = Gf1SynthRate(Gus.Synth);
        // Held in reset the chip forgets its voices; DRAM keeps its contents. Its sound, and so
        // its recording, ends there (a stopped driver resets the card).
        if ((byte & 1) == 0) Gf1SynthReset(Gus.Synth);
        Gus.Synth.DacEnabled = (byte & 3) == 3;
        Gus.Reset = byte;
        gf1::RateMayHaveChanged(rate);
        gf1::OutputMayHaveStarted();
        break;
    }
    default: break;  // DMA, timers, sampling: nothing here uses them
    }
}

// Lock held.
static uint16_t ReadRegister(uint8_t reg) {
    if ((reg & 0x80) && VoiceRegister(reg & 0x7F)) {
        gf1::CatchUp();
        const uint32_t voice = Gus.VoiceSelect;
        // Polling a running ramp takes time on the card: let it play on while it is asked.
        if (reg == RampStatusRead && voice < Gus.Synth.ActiveVoices &&
            !(Gf1SynthRead(Gus.Synth, voice, 0x0D) & (GF1_STOPPED | GF1_STOP)))
            gf1::RunAhead(1);
        return Gf1SynthRead(Gus.Synth, voice, reg & 0x7F);
    }
    switch (reg) {
    case 0x80 | ActiveVoicesRegister: return static_cast<uint16_t>(0xC0 | (Gus.Synth.ActiveVoices - 1));
    case DramLowRegister: return static_cast<uint16_t>(Gus.DramAddress);
    case DramHighRegister: return static_cast<uint16_t>(Gus.DramAddress >> 16);
    case ResetRegister: return Gus.Reset;
    default: return 0xFFFF;
    }
}

static uint8_t PortIn8(void*, uint16_t port) {
    std::lock_guard<std::mutex> lock(Gus.Lock);
    switch (static_cast<uint16_t>(port - Gus.Port)) {
    case VoiceSelectPort: return Gus.VoiceSelect;
    case RegisterSelectPort: return Gus.RegisterSelect;
    case DataLowPort: return static_cast<uint8_t>(ReadRegister(Gus.RegisterSelect));
    case DataHighPort: {
        const uint16_t value = ReadRegister(Gus.RegisterSelect);
        return static_cast<uint8_t>(Wide(Gus.RegisterSelect & 0x7F) ? value >> 8 : value);
    }
    case DramPort:
        return Gus.DramAddress < Gus.Synth.DramSize ? Gus.Synth.Dram[Gus.DramAddress] : 0xFF;
    case RevisionPort: return Gus.Revision;
    default: return 0xFF;
    }
}

static void PortOut8(void*, uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> lock(Gus.Lock);
    switch (static_cast<uint16_t>(port - Gus.Port)) {
    case MixControlPort: Gus.MixControl = value; break;
    case VoiceSelectPort: Gus.VoiceSelect = value & 0x1F; break;
    case RegisterSelectPort: Gus.RegisterSelect = value; break;
    case DataLowPort: Gus.DataLow = value; break;
    case DataHighPort:
        WriteRegister(Gus.RegisterSelect,
                      Wide(Gus.RegisterSelect) ? static_cast<uint16_t>(value << 8 | Gus.DataLow) : value);
        break;
    case DramPort:
        // A bank that is not fitted keeps nothing.
        if (Gus.DramAddress < Gus.Synth.DramSize) Gus.Synth.Dram[Gus.DramAddress] = value;
        break;
    default: break;
    }
}

static uint16_t PortIn16(void* context, uint16_t port) {
    if (static_cast<uint16_t>(port - Gus.Port) == DataLowPort) {
        std::lock_guard<std::mutex> lock(Gus.Lock);
        const uint16_t value = ReadRegister(Gus.RegisterSelect);
        return Wide(Gus.RegisterSelect & 0x7F) ? value : static_cast<uint16_t>(value << 8);
    }
    return static_cast<uint16_t>(PortIn8(context, port) | PortIn8(context, static_cast<uint16_t>(port + 1)) << 8);
}

static void PortOut16(void* context, uint16_t port, uint16_t value) {
    if (static_cast<uint16_t>(port - Gus.Port) == DataLowPort) {
        std::lock_guard<std::mutex> lock(Gus.Lock);
        // An 8-bit register sits in the high half of the data word.
        WriteRegister(Gus.RegisterSelect, Wide(Gus.RegisterSelect) ? value : static_cast<uint16_t>(value >> 8));
        return;
    }
    PortOut8(context, port, static_cast<uint8_t>(value));
    PortOut8(context, static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

namespace gf1 {
const PortChip Ports = {PortIn8, PortOut8, PortIn16, PortOut16};
}

}  // namespace machine
