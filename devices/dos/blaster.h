// The Sound Blaster device: SB 2.0, SB Pro and SB 16 cards found through BLASTER and the DSP,
// playing the mixer's output from an auto-initialised DMA double buffer.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "core/text.h"
#include "devices/dos/blaster_dsp.h"
#include "platform/dos/vectors.h"

struct ZSS_BlasterConfig {
    uint16_t Port;
    uint16_t Irq;
    uint16_t Dma8;
    uint16_t Dma16;
    uint8_t CardType;
    uint8_t DspMajor;
    uint8_t DspMinor;
    uint16_t MaxRate;
    uint16_t CardCaps;
};

// CardType: the DSP's major version, 4 and later all as the SB 16; 0 before detection.
constexpr uint8_t ZSS_BLASTER_SB20 = 2;
constexpr uint8_t ZSS_BLASTER_SBPRO = 3;
constexpr uint8_t ZSS_BLASTER_SB16 = 4;

extern ZSS_BlasterConfig ZSS_Blaster;
extern ZSS_Device ZSS_BlasterDevice;
extern ZSS_DeviceOps ZSS_BlasterOps;
extern const ZSS_String<32> ZSS_BlasterCardNames[5];

// Driver state while output runs.
extern uint16_t ZSS_BlasterRate;
extern uint32_t ZSS_HalfBufferBytes;
extern ZSS_PeriodicRoutine ZSS_BlasterRoutine;
extern uint8_t ZSS_CurrentHalf;
extern uint8_t ZSS_BlasterDma;
extern ZSS_ProtectedVector ZSS_BlasterSavedVector;

void ZSS_RegisterBlasterDevice();
bool ZSS_DspDetect();
bool ZSS_BlasterStart(ZSS_PeriodicRoutine routine);
bool ZSS_BlasterStop(ZSS_PeriodicRoutine routine);
bool ZSS_ReadBlasterEnv(ZSS_BlasterConfig* config);
uint16_t ZSS_BlasterPortAt(ZSS_BlasterPort port);
uint8_t ZSS_DspRead();
bool ZSS_DspWrite(uint8_t value);
bool ZSS_DspSend(ZSS_DspCommand command);
bool ZSS_DspReset();
uint16_t ZSS_DspVersion();
uint8_t ZSS_BlasterTimeConstant(uint16_t& rate);
ZSS_String<4> ZSS_HexWord(uint16_t value);

// True when the configuration names only resources this driver may touch: a port from the A
// key, an IRQ line 1..15, an 8-bit DMA channel 1..3, and for an SB 16 a 16-bit channel 5..7.
// Anything else (a key missing, out of range, or naming the timer's line or the refresh and
// cascade channels) fails detection before a port is touched.
bool ZSS_BlasterResourcesUsable(const ZSS_BlasterConfig& config);

// Internal
void ZSS_BlasterInterrupt();
