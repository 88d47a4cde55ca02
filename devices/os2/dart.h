// The direct audio (DART) device: the software mixer's output played through the OS/2
// amplifier-mixer, rendered buffer by buffer from the audio system's completion events.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "platform/os2/mmpm.h"

constexpr uint32_t DART_CALLS_PER_SECOND = 180;
constexpr uint32_t DART_TICK_STEP = 6628;  // 1193180 / 180
constexpr uint32_t DART_CALLS_PER_BUFFER = 24;

extern ZSS_Device ZSS_DartDevice;
extern ZSS_DeviceOps ZSS_DartOps;

extern uint16_t DartDeviceId;
extern uint32_t DartFrameRate;
extern uint32_t DartFramesPerCall;
extern uint32_t DartBytesPerFrame;
extern uint32_t DartBytesPerCall;
extern ZSS_PeriodicRoutine DartRoutine;
extern uint32_t DartBufferCount;
extern uint32_t DartNextBuffer;
constexpr uint32_t DART_MAX_BUFFERS = 4;
extern MCI_MIX_BUFFER DartBuffers[DART_MAX_BUFFERS];
extern MCI_MIXSETUP_PARMS DartMixSetup;
extern MCI_BUFFER_PARMS DartBufferParms;
extern bool DartStopRequested;

void ZSS_RegisterDartDevice();
bool DartStartOutput(ZSS_PeriodicRoutine routine);
bool DartStopOutput(ZSS_PeriodicRoutine routine);
LONG DartEvent(ULONG status, MCI_MIX_BUFFER* buffer, ULONG flags);
void DartFillBuffer(uint32_t index);
// Sends one command with user value 0; true when it succeeded. A failure's text is kept for the
// device's failure lines.
bool DartCommand(uint16_t deviceId, uint16_t message, uint32_t flags, void* parameters);

// The event routine has stopped the stream (the stop waits for this before releasing anything).
void DartStreamStopped();
