// The part of the OS/2 multimedia interface (MDM) that the direct audio device uses: the
// amplifier-mixer commands of mciSendCommand, the DART mixer buffers and routines, and the
// error texts. Address fields are pointer-sized on this host.
#pragma once
#include <cstdint>

#include "platform/os2/doscalls.h"

using HWND = uintptr_t;

// Messages
constexpr USHORT MCI_OPEN = 1;
constexpr USHORT MCI_CLOSE = 2;
constexpr USHORT MCI_STOP = 6;
constexpr USHORT MCI_BUFFER = 62;
constexpr USHORT MCI_MIXSETUP = 63;

// Flags
constexpr ULONG MCI_WAIT = 0x00000002;
constexpr ULONG MCI_OPEN_TYPE_ID = 0x00001000;
constexpr ULONG MCI_OPEN_SHAREABLE = 0x00002000;
constexpr ULONG MCI_MIXSETUP_INIT = 0x00010000;
constexpr ULONG MCI_MIXSETUP_DEINIT = 0x00020000;
constexpr ULONG MCI_ALLOCATE_MEMORY = 0x00040000;
constexpr ULONG MCI_DEALLOCATE_MEMORY = 0x00080000;

constexpr USHORT MCI_DEVTYPE_WAVEFORM_AUDIO = 7;
constexpr USHORT MCI_DEVTYPE_AUDIO_AMPMIX = 9;
constexpr ULONG MCI_WAVE_FORMAT_PCM = 1;
constexpr ULONG MCI_PLAY = 4;

// Event flags
constexpr ULONG MIX_READ_COMPLETE = 0x0001;
constexpr ULONG MIX_WRITE_COMPLETE = 0x0002;
constexpr ULONG MIX_STREAM_ERROR = 0x0080;
// The status that comes with a stream error when the audio system ran out of written buffers.
constexpr ULONG MIX_STATUS_OUT_OF_BUFFERS = 5627;

// Errors
constexpr ULONG MCIERR_SUCCESS = 0;
constexpr ULONG MCIERR_INVALID_DEVICE_ID = 5001;
constexpr ULONG MCIERR_UNRECOGNIZED_COMMAND = 5005;
constexpr ULONG MCIERR_OUT_OF_MEMORY = 5006;
constexpr ULONG MCIERR_DEVICE_OPEN = 5007;
constexpr ULONG MCIERR_MISSING_PARAMETER = 5013;
constexpr ULONG MCIERR_UNSUPPORTED_FLAG = 5023;
constexpr ULONG MCIERR_INVALID_BUFFER = 5030;
constexpr ULONG MCIERR_UNSUPP_FORMAT_MODE = 5073;
constexpr ULONG MCIERR_CANNOT_LOAD_DRIVER = 5101;

struct MCI_GENERIC_PARMS {
    HWND hwndCallback;
};

struct MCI_AMP_OPEN_PARMS {
    HWND hwndCallback;
    USHORT usDeviceID;
    USHORT usReserved0;
    const char* pszDeviceType;  // with MCI_OPEN_TYPE_ID: device type in the low word, ordinal in the high
    const char* pszElementName;
    const char* pszAlias;
    ULONG ulOperation;
    USHORT usMixLevel;
    USHORT usReserved1;
    ULONG ulReserved2;
    PVOID pDevDataPtr;
};

struct MCI_MIX_BUFFER {
    ULONG ulStructLength;
    PVOID pBuffer;
    ULONG ulBufferLength;
    ULONG ulFlags;
    uintptr_t ulUserParm;
    ULONG ulTime;
    ULONG ulReserved1;
    ULONG ulReserved2;
};

using MIXERPROC = LONG (*)(uintptr_t mixHandle, MCI_MIX_BUFFER* buffers, ULONG count);
using MIXEREVENT = LONG (*)(ULONG status, MCI_MIX_BUFFER* buffer, ULONG flags);

struct MCI_MIXSETUP_PARMS {
    HWND hwndCallback;
    ULONG ulBitsPerSample;
    ULONG ulFormatTag;
    ULONG ulSamplesPerSec;
    ULONG ulChannels;
    ULONG ulFormatMode;
    ULONG ulDeviceType;
    uintptr_t ulMixHandle;  // out
    MIXERPROC pmixWrite;    // out
    MIXERPROC pmixRead;     // out
    MIXEREVENT pmixEvent;   // in
    PVOID pExtendedInfo;
    ULONG ulBufferSize;     // out: the size the audio system proposes
    ULONG ulNumBuffers;     // out
};

struct MCI_BUFFER_PARMS {
    HWND hwndCallback;
    ULONG ulStructLength;
    ULONG ulNumBuffers;   // in: wanted; out: granted
    ULONG ulBufferSize;   // in: wanted; out: granted
    ULONG ulMinToStart;
    ULONG ulSrcStart;
    ULONG ulTgtStart;
    PVOID pBufList;       // MCI_MIX_BUFFER[ulNumBuffers]
};

ULONG mciSendCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID parameters, USHORT userParm);
// Copies the text of `error` (at most `length` - 1 characters and a terminating zero).
ULONG mciGetErrorString(ULONG error, char* text, USHORT length);
