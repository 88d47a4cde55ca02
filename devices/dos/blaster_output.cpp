// Output through the DSP: the time constant, start and stop, and the card's interrupt, which
// mixes eight blocks into the half of the DMA buffer that has just been played.
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/platform.h"
#include "devices/dos/blaster.h"
#include "devices/dos/dma.h"
#include "devices/dos/irq.h"
#include "mixer/mixer.h"
#include "platform/console/console.h"
#include "platform/dos/dpmi.h"
#include "platform/dos/ports.h"
#include "platform/dos/selectors.h"
#include "player/player.h"

// Plays a two-half DMA buffer without pause and refills it from the card's interrupt. Starting
// fixes the real rate, derives the half and block sizes from it, then sets up mixer, DMA channel
// and interrupt vector before the DSP runs. From then on the interrupt drives the player through
// the routine stored at the start. The globals carry rate, size, channel, half and old vector on
// to the interrupt and the stop, so stopping relies on a start that succeeded.
uint16_t ZSS_BlasterRate = 0;
uint32_t ZSS_HalfBufferBytes = 0;
ZSS_PeriodicRoutine ZSS_BlasterRoutine = nullptr;
uint8_t ZSS_CurrentHalf = 0;
uint8_t ZSS_BlasterDma = 0;
ZSS_ProtectedVector ZSS_BlasterSavedVector = {0, 0};

static constexpr uint32_t BlocksPerHalf = 8;
static constexpr uint32_t HalvesPerSecond = 25;
static constexpr uint8_t AutoInitPlayback = ZSS_DMA_SINGLE | ZSS_DMA_AUTO_INIT | ZSS_DMA_READ;

static bool Stereo() { return (ZSS_BlasterDevice.Caps & ZSS_CAP_STEREO) != 0; }
static bool Wide() { return (ZSS_BlasterDevice.Caps & ZSS_CAP_16BIT) != 0; }

// Rounds the wanted rate to one the card's divisor can reach and writes it back through the
// reference. For 22050 in mono, 1000000 / 22050 gives 45, the constant is 255 - 45 = 210, and the
// rate becomes 1000000 / 46 = 21739. Stereo halves the result, as two channels share the output.
uint8_t ZSS_BlasterTimeConstant(uint16_t& rate) {
    uint32_t r = rate == 0 ? 1 : rate;  // a rate of 0 would divide by zero; it plays the slowest
    uint32_t tc = Stereo() ? (256u - 1000000u / (2u * r)) & 0xFF : (255u - 1000000u / r) & 0xFF;
    // In stereo 22050 gives 234, held to 233 on cards before the SB 16; the rate is then 43478 / 2
    // = 21739.
    if (ZSS_Blaster.CardType < ZSS_BLASTER_SB16 && tc > 233) tc = 233;
    rate = static_cast<uint16_t>(Stereo() ? (1000000u / (256u - tc)) / 2u : 1000000u / (256u - tc));
    return static_cast<uint8_t>(tc);
}

static void FailLine() { ZSS_WriteLine("DEV_FAIL: ERROR! Failed to start Sound Blaster output!"); }

// The block length sent is one half of the buffer, not the whole, so the DSP interrupts once per
// half. Only DSPs before version 4 use tc; later ones get the rate in Hz.
static void StartDsp(uint8_t tc) {
    const uint32_t last = ZSS_HalfBufferBytes - 1;
    if (ZSS_Blaster.DspMajor < ZSS_BLASTER_SB16) {
        ZSS_DspSend(ZSS_DspCommand::TimeConstant);
        ZSS_DspWrite(tc);
        ZSS_DspSend(ZSS_DspCommand::BlockSize);
        ZSS_DspWrite(static_cast<uint8_t>(last));
        ZSS_DspWrite(static_cast<uint8_t>(last >> 8));
        ZSS_DspSend(ZSS_BlasterRate > 20000 ? ZSS_DspCommand::HighSpeedAutoInit8 : ZSS_DspCommand::AutoInit8);
        return;
    }
    ZSS_DspSend(ZSS_DspCommand::OutputRate);
    ZSS_DspWrite(static_cast<uint8_t>(ZSS_BlasterRate >> 8));
    ZSS_DspWrite(static_cast<uint8_t>(ZSS_BlasterRate));
    ZSS_DspSend(Wide() ? ZSS_DspCommand::AutoInit16 : ZSS_DspCommand::AutoInit8Fifo);
    ZSS_DspWrite(static_cast<uint8_t>(Stereo() ? ZSS_DSP_MODE_STEREO | ZSS_DSP_MODE_SIGNED : ZSS_DSP_MODE_SIGNED));
    // Counted in samples, less one: a 16-bit half of 7296 bytes is sent as 3647.
    const uint32_t samples = (Wide() ? ZSS_HalfBufferBytes / 2 : ZSS_HalfBufferBytes) - 1;
    ZSS_DspWrite(static_cast<uint8_t>(samples));
    ZSS_DspWrite(static_cast<uint8_t>(samples >> 8));
}

bool ZSS_BlasterStart(ZSS_PeriodicRoutine routine) {
    ZSS_DisableInterrupts();
    if (!ZSS_DspReset() || !ZSS_DspSend(ZSS_DspCommand::SpeakerOn)) {
        ZSS_EnableInterrupts();
        return false;
    }
    if (ZSS_Blaster.DspMajor == ZSS_BLASTER_SBPRO) {
        const uint16_t address = ZSS_BlasterPortAt(ZSS_BlasterPort::MixerAddress);
        const uint16_t data = ZSS_BlasterPortAt(ZSS_BlasterPort::MixerData);
        ZSS_PortOut8(address, ZSS_SBPRO_OUTPUT);
        uint8_t output = static_cast<uint8_t>(ZSS_PortIn8(data) | ZSS_SBPRO_STEREO);
        ZSS_PortOut8(address, ZSS_SBPRO_OUTPUT);
        ZSS_PortOut8(data, output);
    }
    ZSS_BlasterRate = ZSS_BlasterDevice.Frequency;
    uint8_t tc = ZSS_BlasterTimeConstant(ZSS_BlasterRate);
    ZSS_BlasterDevice.Frequency = ZSS_BlasterRate;

    // Rounded up to a multiple of 8 so that the half splits into equal blocks: at 21739 Hz, 869
    // frames become 872, or 109 per block. At 45454 Hz in 16-bit stereo both halves take 14592
    // bytes, still within the 16 KB region.
    const uint32_t halfFrames = (ZSS_BlasterRate / HalvesPerSecond + 7) / 8 * 8;
    const uint32_t blockFrames = halfFrames / BlocksPerHalf;
    ZSS_HalfBufferBytes = halfFrames * (Stereo() ? 2 : 1) * (Wide() ? 2 : 1);
    // 25 halves of 8 blocks make 200 routine calls a second; changing either constant means
    // changing this divisor too.
    ZSS_Player().TickStep = ZSS_CLOCK_RATE / 200;

    ZSS_AllocDmaBuffer();
    if (ZSS_DmaSelector == 0) {
        FailLine();
        ZSS_EnableInterrupts();
        return false;
    }
    // The buffer starts as zero bytes; in unsigned 8-bit output silence is 80h, and zeros would be
    // the lowest level held for the first two halves: a loud click.
    if (!Wide() && !(ZSS_BlasterDevice.Caps & ZSS_CAP_SIGNED)) {
        uint8_t* halves = ZSS_SelectorAddress(ZSS_ConventionalSelector(), ZSS_DmaLinear, 2 * ZSS_HalfBufferBytes);
        if (halves != nullptr) std::memset(halves, 0x80, 2 * ZSS_HalfBufferBytes);
    }
    ZSS_MixerInit(ZSS_BlasterRate, blockFrames, ZSS_ConventionalSelector(), ZSS_DmaLinear, ZSS_BlasterDevice.Caps);
    ZSS_BlasterDma = static_cast<uint8_t>(Wide() ? ZSS_Blaster.Dma16 : ZSS_Blaster.Dma8);
    ZSS_MaskDma(ZSS_BlasterDma);
    ZSS_ProgramDma(ZSS_BlasterDma, ZSS_DmaLinear, 2 * ZSS_HalfBufferBytes, AutoInitPlayback);

    const uint8_t vector = ZSS_IrqVectors[ZSS_BlasterDevice.Irq & 15];
    ZSS_DpmiGetProtectedVector(vector, &ZSS_BlasterSavedVector);
    if (!ZSS_DpmiSetProtectedVector(vector, ZSS_ProgramVector(ZSS_BlasterInterrupt))) {
        FailLine();
        ZSS_MixerDone();
        ZSS_FreeDmaBuffer();
        ZSS_EnableInterrupts();
        return false;
    }
    // The handler calls this without a null test, so it must be set before the line is enabled.
    ZSS_BlasterRoutine = routine;
    ZSS_EnableIrq(ZSS_BlasterDevice.Irq);

    ZSS_WriteLine("DEV_INIT: Mixing Frequency:" + std::to_string(ZSS_BlasterRate) +
                  "Hz - Buffer Size:" + std::to_string(ZSS_HalfBufferBytes) + " bytes");
    ZSS_WriteLine("DEV_INIT: Starting Sound Blaster output...");
    ZSS_CurrentHalf = 1;  // so that the first interrupt fills half 0
    StartDsp(tc);
    ZSS_EnableInterrupts();
    return true;
}

// Entered with interrupts disabled. Under the emulation the register saving and the selector
// loads need no code: the handler is an ordinary function reaching memory through selectors.
void ZSS_BlasterInterrupt() {
    // Channels 5 to 7 carry 16-bit transfers, whose interrupt is acknowledged at a port of its
    // own.
    ZSS_PortIn8(ZSS_BlasterPortAt(ZSS_BlasterDma > 4 ? ZSS_BlasterPort::Acknowledge16 : ZSS_BlasterPort::ReadStatus));
    ZSS_CurrentHalf = static_cast<uint8_t>((ZSS_CurrentHalf + 1) & 1);
    if (ZSS_Mixer().State != nullptr) {
        // The address moves on by one block after each routine call, with no remainder because a
        // half is a multiple of eight frames.
        ZSS_Mixer().State->OutputAddress = ZSS_DmaLinear + (ZSS_CurrentHalf == 1 ? ZSS_HalfBufferBytes : 0);
        for (uint32_t i = 0; i < BlocksPerHalf; ++i) {
            ZSS_BlasterRoutine();
            ZSS_Mixer().State->OutputAddress += ZSS_HalfBufferBytes / BlocksPerHalf;
        }
    }
    ZSS_EndOfInterrupt(ZSS_BlasterDevice.Irq);
}

// Transfers stop first, then the DSP and its interrupt line; the vector goes back before mixer and
// buffer are released, so the handler cannot run on freed memory. The result tells only whether
// the vector was restored.
bool ZSS_BlasterStop(ZSS_PeriodicRoutine) {
    ZSS_DisableInterrupts();
    ZSS_MaskDma(ZSS_BlasterDma);
    if (Wide()) {
        ZSS_DspSend(ZSS_DspCommand::ExitAutoInit16);
        ZSS_PortIn8(ZSS_BlasterPortAt(ZSS_BlasterPort::Acknowledge16));
    } else {
        ZSS_DspSend(ZSS_DspCommand::ExitAutoInit8);
        ZSS_PortIn8(ZSS_BlasterPortAt(ZSS_BlasterPort::ReadStatus));
    }
    ZSS_DspReset();
    ZSS_DisableIrq(ZSS_BlasterDevice.Irq);
    bool restored = ZSS_DpmiSetProtectedVector(ZSS_IrqVectors[ZSS_BlasterDevice.Irq & 15], ZSS_BlasterSavedVector);
    ZSS_MixerDone();
    ZSS_FreeDmaBuffer();
    ZSS_EnableInterrupts();
    ZSS_WriteLine("DEV_INIT: Sound Blaster output stopped.");
    return restored;
}
