// The DSP's reset, read, write and version protocol. Every wait is a bounded poll, so a card
// that is absent or stops answering never hangs the program.
#include "devices/dos/blaster.h"
#include "platform/dos/ports.h"

static constexpr uint32_t DataPolls = 10000;
static constexpr uint32_t ResetPolls = 1000;

// What each card can output: the SB 2.0 8-bit mono, the SB Pro 8-bit stereo too, the SB 16
// 16-bit and signed as well.
static constexpr uint16_t Sb20Caps = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_UNSIGNED | ZSS_CAP_MIXED;
static constexpr uint16_t SbProCaps = Sb20Caps | ZSS_CAP_STEREO;
static constexpr uint16_t Sb16Caps = SbProCaps | ZSS_CAP_16BIT | ZSS_CAP_SIGNED;

uint16_t ZSS_BlasterPortAt(ZSS_BlasterPort port) {
    return static_cast<uint16_t>(ZSS_BlasterDevice.BasePort + static_cast<uint16_t>(port));
}

static uint8_t In(ZSS_BlasterPort port) { return ZSS_PortIn8(ZSS_BlasterPortAt(port)); }

uint8_t ZSS_DspRead() {
    for (uint32_t i = 0; i < DataPolls; ++i)
        if (In(ZSS_BlasterPort::ReadStatus) & ZSS_DSP_DATA_READY) return In(ZSS_BlasterPort::ReadData);
    return 0;
}

bool ZSS_DspWrite(uint8_t value) {
    for (uint32_t i = 0; i < DataPolls; ++i)
        if ((In(ZSS_BlasterPort::Write) & ZSS_DSP_BUSY) == 0) {
            ZSS_PortOut8(ZSS_BlasterPortAt(ZSS_BlasterPort::Write), value);
            return true;
        }
    return false;
}

bool ZSS_DspSend(ZSS_DspCommand command) { return ZSS_DspWrite(static_cast<uint8_t>(command)); }

bool ZSS_DspReset() {
    ZSS_PortOut8(ZSS_BlasterPortAt(ZSS_BlasterPort::Reset), 1);
    for (int i = 0; i < 10; ++i) In(ZSS_BlasterPort::Reset);  // the reset pulse must last 3 µs
    ZSS_PortOut8(ZSS_BlasterPortAt(ZSS_BlasterPort::Reset), 0);
    uint32_t polls = 0;
    while ((In(ZSS_BlasterPort::ReadStatus) & ZSS_DSP_DATA_READY) == 0)
        if (++polls == ResetPolls) return false;
    for (uint32_t i = 0; i < ResetPolls; ++i)
        if (In(ZSS_BlasterPort::ReadData) == ZSS_DSP_RESET_ANSWER) return true;
    return false;
}

uint16_t ZSS_DspVersion() {
    if (!ZSS_DspSend(ZSS_DspCommand::Version)) return 0;
    uint8_t major = ZSS_DspRead();
    uint8_t minor = ZSS_DspRead();
    uint16_t version = static_cast<uint16_t>(major * 256 + minor);
    if (version < 0x200) return 0;
    ZSS_BlasterConfig& c = ZSS_Blaster;
    c.DspMajor = major;
    c.DspMinor = minor;
    c.CardType = major < ZSS_BLASTER_SB16 ? major : ZSS_BLASTER_SB16;
    if (c.CardType == ZSS_BLASTER_SB20) {
        c.MaxRate = 22050;
        c.CardCaps = Sb20Caps;
    } else if (c.CardType == ZSS_BLASTER_SBPRO) {
        c.MaxRate = 22050;
        c.CardCaps = SbProCaps;
    } else {
        c.MaxRate = 44100;
        c.CardCaps = Sb16Caps;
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
