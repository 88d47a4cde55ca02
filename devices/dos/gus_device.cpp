// The Gravis Ultrasound's device record, its routine table, registration, probe and reset.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform.h"
#include "devices/dos/gus.h"
#include "platform/console/console.h"
#include "platform/dos/ports.h"

ZSS_GusSettingsRecord ZSS_GusSettings = {};
// Card address for the next sample. Uploads only move it forward; ZSS_GusInit sets it back to 0.
uint32_t ZSS_GusNextFree = 0;
uint16_t ZSS_GusVoices = 0;
uint32_t ZSS_GusOutputRate = 0;
uint16_t ZSS_GusVolumeTable[513] = {};
const ZSS_Sample* ZSS_GusFirstSample = nullptr;
ZSS_Device ZSS_GusDevice;
ZSS_DeviceOps ZSS_GusOps;

static constexpr uint32_t DramBank = 256 * 1024;
static constexpr uint32_t DramLimit = 1024 * 1024;
static constexpr uint8_t TestByte = 0xAA;
static constexpr uint8_t QuickestRamp = 0x3F;
static constexpr uint16_t ResetVolume = 0x5000;

static bool GusDone() { return true; }
// Single samples are never given back to the card; its memory is released as a whole by
// ZSS_GusInit.
static bool GusFreeSample(ZSS_Sample*) { return true; }

const char* ZSS_GusRevisionText(uint8_t boardRevision) {
    if (boardRevision == 255) return "Classic";
    if (boardRevision >= 5 && boardRevision <= 9) return "3.7+ (with ICS Mixer)";
    if (boardRevision >= 10 && boardRevision <= 15) return "MAX/PnP (with CS4231 Codec)";
    return "Unknown";
}

// Needs BasePort set. Memory is sized in 256 KB steps: if the test byte reads back at 0 and
// 0x40000 but not at 0x80000, MemorySize becomes 512 KB. The test overwrites the first byte of
// each bank it tries, so samples already on the card do not survive it intact.
bool ZSS_GusProbe() {
    ZSS_Device& d = ZSS_GusDevice;
    if (d.BasePort == 0) return false;
    ZSS_GusWrite8(ZSS_GusRegister::Reset, ZSS_GUS_RUN | ZSS_GUS_DAC_ON | ZSS_GUS_IRQ_ON);
    uint32_t a = 0;
    ZSS_GusPoke(0, TestByte);
    while (ZSS_GusPeek(a) == TestByte && a < DramLimit) {
        a += DramBank;
        ZSS_GusPoke(a, TestByte);
    }
    d.MemorySize = a;
    if (d.MemorySize == 0) return false;
    ZSS_GusSettings.BoardRevision = ZSS_PortIn8(ZSS_GusPortAt(ZSS_GusPort::BoardRevision));
    return true;
}

// Turns a linear volume of 0-512 into the card's 12-bit logarithmic form, with a 4-bit exponent
// above an 8-bit mantissa. For i = 3, bits is 2, giving 8 * 256 + 384 % 256 = 0x880. Entry 512 is
// set by hand because it needs 10 bits, which would make the shift negative.
void ZSS_GusBuildVolumeTable() {
    ZSS_GusVolumeTable[0] = 0;
    ZSS_GusVolumeTable[512] = 0xFFF;
    for (uint32_t i = 1; i <= 511; ++i) {
        uint32_t bits = 0;
        while ((i >> bits) != 0) ++bits;
        ZSS_GusVolumeTable[i] = static_cast<uint16_t>((6 + bits) * 256 + ((i << (9 - bits)) % 256));
    }
}

// Interrupts stay off because each register access is a select followed by data, and a handler
// touching the card in between would redirect the write.
void ZSS_GusReset() {
    ZSS_DisableInterrupts();
    ZSS_GusWrite8(ZSS_GusRegister::Reset, 0);
    ZSS_GusDelay();
    ZSS_GusDelay();
    ZSS_GusWrite8(ZSS_GusRegister::Reset, ZSS_GUS_RUN);
    ZSS_GusDelay();
    ZSS_GusDelay();
    // All 32 voices are made active so that the loop can quiet each one; ZSS_GusStart later sets
    // the count really used.
    ZSS_GusWrite8(ZSS_GusRegister::ActiveVoices, ZSS_GUS_VOICES_BASE | (ZSS_GUS_MAX_VOICES - 1));
    for (uint8_t voice = 0; voice < ZSS_GUS_MAX_VOICES; ++voice) {
        ZSS_GusSelectVoice(voice);
        ZSS_GusWrite8Settle(ZSS_GusRegister::VoiceControl, ZSS_GUS_STOPPED | ZSS_GUS_STOP);
        ZSS_GusWrite8Settle(ZSS_GusRegister::RampControl, ZSS_GUS_STOPPED | ZSS_GUS_STOP);
        // ZSS_GusRampVolume sets no rate of its own, so its ramps run at this one.
        ZSS_GusWrite8(ZSS_GusRegister::RampRate, QuickestRamp);
        // The register holds the volume in its upper 12 bits: 0x5000 is 0x500, below the table's
        // smallest nonzero entry, 0x700.
        ZSS_GusWrite16(ZSS_GusRegister::Volume, ResetVolume);
        ZSS_GusDelay();
        ZSS_GusDelay();
    }
    // The DAC goes on only after every voice has been stopped.
    ZSS_GusWrite8(ZSS_GusRegister::Reset, ZSS_GUS_RUN | ZSS_GUS_DAC_ON);
    ZSS_GusDelay();
    ZSS_PortOut8(ZSS_GusPortAt(ZSS_GusPort::MixControl), ZSS_GUS_ENABLE_LATCHES);
    ZSS_EnableInterrupts();
}

// Forgets all uploaded samples, so they must be loaded again afterwards. A failed probe returns
// before the upload position or the voices are touched.
bool ZSS_GusInit() {
    if (!ZSS_GusProbe()) return false;
    ZSS_GusNextFree = 0;
    ZSS_GusFirstSample = nullptr;
    ZSS_GusBuildVolumeTable();
    ZSS_GusReset();
    return true;
}

static void WriteGusFound() {
    const ZSS_Device& d = ZSS_GusDevice;
    std::string line = "DEV_INIT:        - Hardware Revision: ";
    line += d.Revision.View();
    ZSS_WriteLine(line);
    char port[8];
    std::snprintf(port, sizeof port, "%04X", static_cast<unsigned>(d.BasePort));
    line = "DEV_INIT:        - Baseport: $";
    line += port;
    line += " IRQ:" + std::to_string(d.Irq) + " DMA1:" + std::to_string(d.Dma1) + " DMA2:" + std::to_string(d.Dma2) +
            " DRAM:" + std::to_string(d.MemorySize / 1024) + "KB";
    ZSS_WriteLine(line);
}

void ZSS_RegisterGusDevice() {
    ZSS_GusOps = ZSS_DeviceOps{ZSS_GusProbe,        ZSS_GusInit, GusDone,     ZSS_GusLoadSample,
                               GusFreeSample,       ZSS_DeviceReserved,       ZSS_GusStart,
                               ZSS_GusStop,         ZSS_GusUpdateVoices};
    ZSS_Device& d = ZSS_GusDevice;
    d.Ops = &ZSS_GusOps;
    ZSS_WriteLine("DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6");
    d.Available = false;
    if (ZSS_GusParseSettings(std::getenv("ULTRASND"), &ZSS_GusSettings)) {
        const ZSS_GusSettingsRecord& s = ZSS_GusSettings;
        d.Name.Assign("Gravis Ultrasound");
        d.Caps = ZSS_CAP_16BIT | ZSS_CAP_STEREO | ZSS_CAP_SIGNED | ZSS_CAP_WAVETABLE;
        d.BasePort = s.Port;
        d.Irq = static_cast<uint8_t>(s.Gf1Irq);
        d.Dma1 = static_cast<uint8_t>(s.PlayDma);
        d.Dma2 = static_cast<uint8_t>(s.RecordDma);
        d.MixFrequency = 44100;
        d.MaxVoices = 32;
        d.MemorySize = 0;
        // The probe relies on BasePort from above and fills in BoardRevision, which the revision
        // text on the next line reads.
        d.Available = ZSS_GusProbe();
        d.Revision.Assign(ZSS_GusRevisionText(ZSS_GusSettings.BoardRevision));
    }
    if (d.Available)
        WriteGusFound();
    else
        ZSS_WriteLine("DEV_INIT:        - ULTRASOUND DETECTION FAILED!");
}
