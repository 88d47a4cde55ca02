// The DSP's reset, read, write and version protocol. Every wait is a bounded poll, so a card
// that is absent or stops answering never hangs the program.
#include "devices/dos/blaster.h"
#include "platform/dos/ports.h"

static constexpr uint32_t DataPolls = 10000;
static constexpr uint32_t ResetPolls = 1000;
static constexpr uint8_t ResetAnswer = 0xAA;

static uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(ZSS_BlasterDevice.BasePort + offset); }

uint8_t ZSS_DspRead() {
    for (uint32_t i = 0; i < DataPolls; ++i)
        if (ZSS_PortIn8(Port(0x0E)) & 0x80) return ZSS_PortIn8(Port(0x0A));
    return 0;
}

bool ZSS_DspWrite(uint8_t value) {
    for (uint32_t i = 0; i < DataPolls; ++i)
        if ((ZSS_PortIn8(Port(0x0C)) & 0x80) == 0) {
            ZSS_PortOut8(Port(0x0C), value);
            return true;
        }
    return false;
}

bool ZSS_DspReset() {
    ZSS_PortOut8(Port(0x06), 1);
    for (int i = 0; i < 10; ++i) ZSS_PortIn8(Port(0x06));  // the reset pulse must last 3 µs
    ZSS_PortOut8(Port(0x06), 0);
    uint32_t polls = 0;
    while ((ZSS_PortIn8(Port(0x0E)) & 0x80) == 0)
        if (++polls == ResetPolls) return false;
    for (uint32_t i = 0; i < ResetPolls; ++i)
        if (ZSS_PortIn8(Port(0x0A)) == ResetAnswer) return true;
    return false;
}

uint16_t ZSS_DspVersion() {
    if (!ZSS_DspWrite(0xE1)) return 0;
    uint8_t major = ZSS_DspRead();
    uint8_t minor = ZSS_DspRead();
    uint16_t version = static_cast<uint16_t>(major * 256 + minor);
    if (version < 0x200) return 0;
    ZSS_BlasterConfig& c = ZSS_Blaster;
    c.DspMajor = major;
    c.DspMinor = minor;
    c.CardType = major < 4 ? major : 4;
    if (c.CardType == 2) {
        c.MaxRate = 22050;
        c.CardCaps = 0x65;
    } else if (c.CardType == 3) {
        c.MaxRate = 22050;
        c.CardCaps = 0x6D;
    } else {
        c.MaxRate = 44100;
        c.CardCaps = 0x7F;
    }
    return version;
}

// The resources are checked before the first port is touched, and once more when the version
// has shown whether the 16-bit channel will be used.
bool ZSS_DspDetect() {
    ZSS_BlasterConfig probe = ZSS_Blaster;
    probe.CardType = 0;
    if (!ZSS_BlasterResourcesUsable(probe)) return false;
    if (!ZSS_DspReset() || ZSS_DspVersion() == 0) return false;
    return ZSS_BlasterResourcesUsable(ZSS_Blaster);
}
