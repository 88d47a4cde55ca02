// System start-up: the banner, the build's device drivers and the module loaders.
#include "core/engine.h"
#include "core/system.h"

#include "core/device.h"
#include "core/platform.h"
#include "module/loader.h"

// Start-up fills in the builder's name, prints the banner, rebuilds the device list and then
// registers the module loaders. Progress goes out as text along the way. The result is true only
// when at least one device is available and the loaders report success.
ZSS_Text ZSS_CompiledBy;

#define ZSS_STRINGIFY_(x) #x
// The second macro level expands the argument first; with one level the banner would show
// __clang_major__ instead of its number.
#define ZSS_STRINGIFY(x) ZSS_STRINGIFY_(x)
#if defined(__clang__)
// Clang is tested first because it defines __GNUC__ too.
static const char* const ToolchainLine = "ZSS_INIT: Clang C++ Version : " ZSS_STRINGIFY(__clang_major__) "." ZSS_STRINGIFY(
    __clang_minor__) "." ZSS_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
static const char* const ToolchainLine = "ZSS_INIT: GNU C++ Version : " ZSS_STRINGIFY(__GNUC__) "." ZSS_STRINGIFY(
    __GNUC_MINOR__) "." ZSS_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
static const char* const ToolchainLine = "ZSS_INIT: Unknown C++ Version : 0.0.0";
#endif

static void WriteBanner() {
    ZSS_Write("ZSS_INIT: Zentari Sound Server version ");
    ZSS_Write(ZSS_LibraryVersion);
    ZSS_Write(" [");
    ZSS_Write(ZSS_BuildDate);
    ZSS_Write("] for ");
    ZSS_WriteLine(ZSS_PlatformName);
    ZSS_WriteLine("ZSS_INIT: Copyright (C) The Zentari developers. All rights reserved.");
    ZSS_Write("ZSS_INIT: Compiled by : ");
    ZSS_Write(ZSS_CompiledBy.View());
    ZSS_Write(" at ");
    ZSS_WriteLine(ZSS_BuildTime);
    ZSS_WriteLine(ToolchainLine);
    ZSS_WriteLine();
}

bool ZSS_RegisterDevices() {
    ZSS_Devices().Count = 0;
    for (uint32_t i = 0; i < ZSS_CompiledDriverCount; ++i) {
        const ZSS_DriverEntry& driver = ZSS_CompiledDrivers[i];
        // Counting before storing makes list positions start at 1, so Count is also the last
        // position in use.
        ++ZSS_Devices().Count;
        driver.Register();
        // A build with more drivers than list positions keeps the first ones that answered.
        if (ZSS_Devices().Count <= ZSS_MAX_DEVICES) ZSS_Devices().List[ZSS_Devices().Count] = driver.Record;
        // An unavailable driver gives its position back: if the second of three fails, the third
        // overwrites position 2 and Count ends at 2.
        if (!driver.Record->Available || ZSS_Devices().Count > ZSS_MAX_DEVICES) --ZSS_Devices().Count;
    }
    if (ZSS_Devices().Count != 0) {
        ZSS_Write("ZSS_INIT: ");
        ZSS_WriteNumber(ZSS_Devices().Count);
        ZSS_WriteLine(" Device Driver(s) Initialized");
    } else {
        ZSS_WriteLine("ZSS_INIT: WARNING! No Device Drivers Initialized!");
    }
    ZSS_WriteLine();
    return ZSS_Devices().Count > 0;
}

bool ZSS_InitSystem() {
    ZSS_CompiledBy.Assign(ZSS_BuilderName);
    if (ZSS_CompiledBy.Empty()) ZSS_CompiledBy.Assign("an unknown guy");
    WriteBanner();
    ZSS_WriteLine("ZSS_INIT: Device Drivers Initialization...");
    bool devices = ZSS_RegisterDevices();
    ZSS_WriteLine("ZSS_INIT: Module Loaders Initialization...");
    // Called on its own line so that loaders register even when no device did; inside the && it
    // would be skipped.
    bool loaders = ZSS_RegisterLoaders();
    bool ready = devices && loaders;
    ZSS_Write("ZSS_INIT: System initialization ");
    ZSS_WriteLine(ready ? "completted." : "FAILED!");
    return ready;
}
