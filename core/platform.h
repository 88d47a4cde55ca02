// The one seam between the platform-independent library (core/, module/, player/, mixer/,
// render/, library/) and what it runs on: every function and table that the library or a
// program calls and that a program supplies at link time, through its platform layer (platform/),
// its build's driver list (devices/*/*_drivers.cpp), library/embedded_platform.cpp (the installed
// library, which supplies all of them) or the test platform (tests/support/test_platform.cpp).
// The library's files include this header, never a platform's.
#pragma once
#include <cstdint>
#include <string_view>

struct ZSS_Device;

// The processor's interrupt flag: the periodic routine never runs between these two calls.
// Calls nest. Supplied by the emulated machine (platform/machine/interrupt_flag.cpp).
void ZSS_DisableInterrupts();
void ZSS_EnableInterrupts();

// Host address of `size` bytes at `offset` within the segment that `selector` names, or null
// when the range lies outside it. Selector 0 is not a segment: callers use host addresses then.
// Supplied by platform/dos/selectors.cpp (the descriptor table), platform/os2/platform_os2.cpp
// (no segments).
uint8_t* ZSS_SelectorAddress(uint16_t selector, uint32_t offset, uint32_t size);

// Bring up and take down the platform under a program (the emulated machine and its cards);
// called by the programs only. Supplied by platform/dos/platform_dos.cpp, platform/os2/platform_os2.cpp.
void ZSS_PlatformStartup();
void ZSS_PlatformShutdown();

// Says again, on standard error, what the platform said at start-up that a full screen has
// covered since (that there was no sound device, so the music played silently).
void ZSS_PlatformRepeatNotices();

// The pause of the programs' key-wait loops: none on DOS, a 32 ms sleep on OS/2.
void ZSS_KeyWaitPause();

// Line output to standard output. Texts are code page 437 bytes; they are written as UTF-8.
// Supplied by the console (platform/console/line_output.cpp).
void ZSS_Write(std::string_view text);
void ZSS_WriteLine(std::string_view text = {});
void ZSS_WriteChar(uint8_t character);
void ZSS_WriteNumber(int64_t value);
void ZSS_Flush();

// The build's driver registrations in priority order, each returning the driver's record, read
// by ZSS_RegisterDevices. Supplied by the program's driver list (devices/*/*_drivers.cpp).
struct ZSS_DriverEntry {
    void (*Register)();
    ZSS_Device* Record;
};
extern const ZSS_DriverEntry* ZSS_CompiledDrivers;
extern uint32_t ZSS_CompiledDriverCount;
// The platform's name in the banner ("DOS-GO32V2"). Supplied beside the driver list.
extern const char* ZSS_PlatformName;
