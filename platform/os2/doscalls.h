// The subset of the OS/2 Control Program (DOSCALLS) that the OS/2 devices call: device handles
// for kernel drivers, memory objects, threads, hard-error pop-ups and the sleep.
#pragma once
#include <cstdint>

using APIRET = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using USHORT = uint16_t;
using HFILE = uint32_t;
using TID = uint32_t;
using PVOID = void*;

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_INVALID_FUNCTION = 1;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_WRITE_FAULT = 29;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_DEVICE_IN_USE = 99;
constexpr APIRET ERROR_OPEN_FAILED = 110;
constexpr APIRET ERROR_INVALID_THREADID = 309;
constexpr APIRET ERROR_MAX_THRDS_REACHED = 164;

// DosOpen
constexpr ULONG OPEN_ACTION_OPEN_IF_EXISTS = 0x0001;
constexpr ULONG OPEN_FLAGS_FAIL_ON_ERROR = 0x4000;
constexpr ULONG OPEN_SHARE_DENYNONE = 0x0040;
constexpr ULONG OPEN_ACCESS_READWRITE = 0x0002;

// DosAllocMem
constexpr ULONG PAG_READ = 0x0001;
constexpr ULONG PAG_WRITE = 0x0002;
constexpr ULONG PAG_COMMIT = 0x0010;

// DosSetPriority
constexpr ULONG PRTYS_THREAD = 2;
constexpr ULONG PRTYC_TIMECRITICAL = 3;

// DosWaitThread
constexpr ULONG DCWW_WAIT = 0;
constexpr ULONG DCWW_NOWAIT = 1;

using PFNTHREAD = void (*)(ULONG argument);

APIRET DosOpen(const char* name, HFILE* handle, ULONG* action, ULONG size, ULONG attributes, ULONG openFlags,
               ULONG openMode, PVOID extendedAttributes);
APIRET DosClose(HFILE handle);
// Lengths in and out follow the Control Program: the driver is told the packets' maximum sizes
// and reports what it used.
APIRET DosDevIOCtl(HFILE handle, ULONG category, ULONG function, PVOID parameters, ULONG parametersMax,
                   ULONG* parametersLength, PVOID data, ULONG dataMax, ULONG* dataLength);
APIRET DosWrite(HFILE handle, const void* buffer, ULONG count, ULONG* written);

APIRET DosAllocMem(PVOID* base, ULONG size, ULONG flags);
APIRET DosFreeMem(PVOID base);

APIRET DosCreateThread(TID* tid, PFNTHREAD routine, ULONG argument, ULONG flags, ULONG stackSize);
APIRET DosSetPriority(ULONG scope, ULONG priorityClass, LONG delta, ULONG id);
APIRET DosWaitThread(TID* tid, ULONG option);

// 0: hard-error pop-ups off, 1: on.
APIRET DosError(ULONG flags);
APIRET DosSleep(ULONG milliseconds);
