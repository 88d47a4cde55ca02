// The no-sound device: a complete mixed-mode device whose sound goes nowhere.
#pragma once
#include "core/device.h"

extern ZSS_Device ZSS_NoSoundDevice;
extern ZSS_DeviceOps ZSS_NoSoundOps;

void ZSS_RegisterNoSoundDevice();
bool ZSS_NoSoundStart(ZSS_PeriodicRoutine routine);
bool ZSS_NoSoundStop(ZSS_PeriodicRoutine routine);
