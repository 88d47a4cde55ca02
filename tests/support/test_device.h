// A device for tests: configurable results, a call log, and a periodic routine that the test
// calls itself instead of a timer.
#pragma once
#include <string>
#include <vector>

#include "core/device.h"

struct TestDevice {
    ZSS_Device Record{};
    ZSS_DeviceOps Ops{};
    bool Present = true;  // Available and Detect
    bool InitResult = true;
    bool DoneResult = true;
    bool LoadResult = true;
    bool FreeResult = true;
    bool StartResult = true;
    bool StopResult = true;
    uint32_t CallsPerSecond = 50;  // sets TickStep at start
    ZSS_PeriodicRoutine Routine = nullptr;
    std::vector<std::string> Calls;
    // Called by UpdateVoices after the flags were handled; tests may inspect the voices there.
    uint32_t UpdateCount = 0;

    // Runs the periodic routine once, as the device's caller would.
    void Tick();
};

// Creates test device number `slot` (0..3) with the given name and capabilities.
TestDevice& MakeTestDevice(int slot, const char* name, uint16_t caps = 0x56, uint16_t maxVoices = 32);

// Makes the build's driver list the given test devices, in this order (registration priority).
void UseTestDrivers(std::vector<TestDevice*> devices);

// Resets the library's device state so a test starts from program start.
void ResetDeviceState();
