// The Gravis Ultrasound device: a GF1 card found through ULTRASND, with the samples in its own
// memory and the voices played by the card, paced by the PC timer at 140 calls a second.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "core/text.h"
#include "devices/dos/gus_registers.h"

struct ZSS_GusSettingsRecord {
    uint16_t Port;
    uint16_t PlayDma;
    uint16_t RecordDma;
    uint16_t Gf1Irq;
    uint16_t MidiIrq;
    uint8_t BoardRevision;  // read from the card by the probe; 0 until then
};

extern ZSS_GusSettingsRecord ZSS_GusSettings;
extern uint32_t ZSS_GusNextFree;
extern uint16_t ZSS_GusVoices;
extern uint32_t ZSS_GusOutputRate;
extern uint16_t ZSS_GusVolumeTable[513];
// The sample placed at card address 0: any other sample whose DeviceData is 0 is not in card
// memory (refused), and a voice never starts it.
extern const ZSS_Sample* ZSS_GusFirstSample;
extern ZSS_Device ZSS_GusDevice;
extern ZSS_DeviceOps ZSS_GusOps;

constexpr uint32_t ZSS_GUS_TIMER_PERIOD = 1193180 / 140;  // 8522

void ZSS_RegisterGusDevice();
bool ZSS_GusParseSettings(const char* ultrasnd, ZSS_GusSettingsRecord* settings);
bool ZSS_GusProbe();
bool ZSS_GusInit();
void ZSS_GusReset();
void ZSS_GusBuildVolumeTable();
const char* ZSS_GusRevisionText(uint8_t boardRevision);
uint32_t ZSS_GusRateForVoices(uint32_t voices);  // 14..32
bool ZSS_GusLoadSample(ZSS_Sample* sample);
bool ZSS_GusStart(ZSS_PeriodicRoutine routine);
bool ZSS_GusStop(ZSS_PeriodicRoutine routine);
void ZSS_GusUpdateVoices();
void ZSS_GusRampVolume(uint16_t target);

// Register primitives, all on ZSS_GusDevice.BasePort.
uint16_t ZSS_GusPortAt(ZSS_GusPort port);
void ZSS_GusDelay();
void ZSS_GusWrite8(ZSS_GusRegister reg, uint8_t value);
void ZSS_GusWrite8Settle(ZSS_GusRegister reg, uint8_t value);
void ZSS_GusWrite16(ZSS_GusRegister reg, uint16_t value);
uint8_t ZSS_GusRead8(ZSS_GusRegister reg);
uint16_t ZSS_GusRead16(ZSS_GusRegister reg);
void ZSS_GusSelectVoice(uint8_t voice);
void ZSS_GusPoke(uint32_t address, uint8_t value);
uint8_t ZSS_GusPeek(uint32_t address);
// A card address into an address register pair: LoopStart, LoopEnd or Position.
void ZSS_GusSetAddress(ZSS_GusRegister reg, uint32_t address);
