// The device record, its routine table, and the device list.
#pragma once
#include <cstdint>
#include "core/text.h"
#include "core/voice.h"
#include "module/module.h"

constexpr uint16_t ZSS_CAP_8BIT = 0x01;
constexpr uint16_t ZSS_CAP_16BIT = 0x02;
constexpr uint16_t ZSS_CAP_MONO = 0x04;
constexpr uint16_t ZSS_CAP_STEREO = 0x08;
constexpr uint16_t ZSS_CAP_SIGNED = 0x10;
constexpr uint16_t ZSS_CAP_UNSIGNED = 0x20;
constexpr uint16_t ZSS_CAP_MIXED = 0x40;
constexpr uint16_t ZSS_CAP_WAVETABLE = 0x80;
// 32-bit float output from the mixer, 1.0 being the 16-bit output's full scale, never clipped
// (zssrender's and the C interface's render device; no card takes it).
constexpr uint16_t ZSS_CAP_FLOAT = 0x100;

using ZSS_PeriodicRoutine = void (*)();

// The device list calls these slots without a null test, so a driver has to fill them all. The
// bool results mean success.
struct ZSS_DeviceOps {
    bool (*Detect)();
    bool (*Init)();
    bool (*Done)();
    bool (*LoadSample)(ZSS_Sample* sample);
    bool (*FreeSample)(ZSS_Sample* sample);
    bool (*Reserved)(uint32_t value);
    bool (*StartOutput)(ZSS_PeriodicRoutine routine);
    bool (*StopOutput)(ZSS_PeriodicRoutine routine);
    void (*UpdateVoices)();
};

struct ZSS_Device {
    ZSS_DeviceOps* Ops;
    bool Available;
    ZSS_Text Name;
    ZSS_Text Revision;
    ZSS_Text DriverVersion;
    // A set of ZSS_CAP_ bits: signed 16-bit stereo is 0x02 + 0x08 + 0x10 = 0x1A.
    uint16_t Caps;
    uint16_t BasePort;
    uint8_t Irq;
    uint8_t Dma1;
    uint8_t Dma2;
    uint32_t MemorySize;
    uint16_t MixFrequency;
    uint16_t MaxVoices;
    // Frequency and Mode are the working settings; ZSS_AutoSelectDevice resets them from
    // MixFrequency and Caps.
    uint16_t Frequency;
    uint16_t Mode;
};

constexpr uint32_t ZSS_MAX_DEVICES = 4;

int32_t ZSS_DetectDevices();
bool ZSS_AutoSelectDevice();
bool ZSS_InitSelectedDevice();
bool ZSS_DoneSelectedDevice();
bool ZSS_InitDevice();
bool ZSS_DoneDevice();
bool ZSS_SetActiveVoices(uint32_t count);
bool ZSS_LoadSample(ZSS_Sample* sample);
bool ZSS_FreeSample(ZSS_Sample* sample);
bool ZSS_StartOutput(ZSS_PeriodicRoutine routine);
bool ZSS_StopOutput();

// The routine every driver puts into its Reserved slot.
bool ZSS_DeviceReserved(uint32_t value);
