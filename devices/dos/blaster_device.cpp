// The Sound Blaster's device record, its routine table and its registration.
#include <string>

#include "devices/dos/blaster.h"
#include "mixer/mixer.h"
#include "platform/console/console.h"

// Publishes the Sound Blaster to the device layer. Registration fills the routine table, reads the
// BLASTER settings into the shared configuration and probes the DSP, which adds card type, rate
// limit and capabilities to it. Only after a successful probe are these copied into the device
// record and reported on the console; otherwise the record stays marked unavailable.
ZSS_BlasterConfig ZSS_Blaster = {};
ZSS_Device ZSS_BlasterDevice;
ZSS_DeviceOps ZSS_BlasterOps;

static ZSS_String<32> CardName(const char* text) {
    ZSS_String<32> name;
    name.Assign(text);
    return name;
}

// Indexed by CardType, so the order must follow the DSP's major version: 3 gives the PRO entry,
// and 4 stands for later versions too.
const ZSS_String<32> ZSS_BlasterCardNames[5] = {
    CardName("Unknown Sound Blaster"), CardName("Sound Blaster 1.x"), CardName("Sound Blaster 2.0"),
    CardName("Sound Blaster PRO"),     CardName("Sound Blaster 16/ASP"),
};

static bool BlasterInit() { return ZSS_DspReset(); }
static bool BlasterDone() { return ZSS_DspReset(); }

static void WriteBlasterFound() {
    const ZSS_Device& d = ZSS_BlasterDevice;
    std::string line = "DEV_INIT:        - ";
    line += d.Name.View();
    line += " with DSP version " + std::to_string(ZSS_Blaster.DspMajor) + "." + std::to_string(ZSS_Blaster.DspMinor);
    ZSS_WriteLine(line);
    line = "DEV_INIT:        - Baseport: $";
    line += ZSS_HexWord(d.BasePort).View();
    line += " IRQ:" + std::to_string(d.Irq) + " DMA8:" + std::to_string(d.Dma1);
    if (d.Dma2 != 255) line += " DMA16:" + std::to_string(d.Dma2);
    ZSS_WriteLine(line);
}

void ZSS_RegisterBlasterDevice() {
    ZSS_BlasterOps = ZSS_DeviceOps{ZSS_DspDetect,     BlasterInit,       BlasterDone,
                                   ZSS_MixLoadSample, ZSS_MixFreeSample, ZSS_DeviceReserved,
                                   ZSS_BlasterStart,  ZSS_BlasterStop,   ZSS_MixUpdateVoices};
    ZSS_Device& d = ZSS_BlasterDevice;
    d.Ops = &ZSS_BlasterOps;
    ZSS_WriteLine("DEV_INIT: Device - Sound Blaster and compatible Device Driver 0.2.5");
    d.Available = false;
    if (ZSS_ReadBlasterEnv(&ZSS_Blaster)) {
        d.Name.Assign("Sound Blaster");
        // Must be set before the probe, because ZSS_BlasterPortAt adds its offsets to this field
        // and not to ZSS_Blaster.Port.
        d.BasePort = ZSS_Blaster.Port;
        d.Available = ZSS_DspDetect();
    }
    if (!d.Available) {
        ZSS_WriteLine("DEV_INIT:        - SOUND BLASTER DETECTION FAILED!");
        return;
    }
    const ZSS_BlasterConfig& c = ZSS_Blaster;
    d.Name.Assign(ZSS_BlasterCardNames[c.CardType].View());
    d.Revision.Clear();
    d.DriverVersion.Clear();
    d.Caps = c.CardCaps;
    d.MixFrequency = c.MaxRate;
    d.Irq = static_cast<uint8_t>(c.Irq);
    d.Dma1 = static_cast<uint8_t>(c.Dma8);
    // 255 marks a card without a 16-bit channel; WriteBlasterFound then leaves DMA16 out.
    d.Dma2 = c.CardType == ZSS_BLASTER_SB16 ? static_cast<uint8_t>(c.Dma16) : 255;
    d.MaxVoices = 32;
    d.MemorySize = 0;
    WriteBlasterFound();
}
