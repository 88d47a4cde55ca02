// mciSendCommand for the amplifier-mixer: open, mixer set-up, buffers, stop and close. Only the
// DART device of type 9 exists; each command is logged for tests and may be made to fail.
#include <cstdlib>
#include <cstring>

#include "platform/audio/audio_sink.h"
#include "platform/os2/dart_internal.h"

namespace os2emu::dart {
// State of the single amplifier-mixer, guarded by Audio.Lock. A program opens the device, sets up
// the mixer and then asks for buffers, which are refused until MixerReady is set. Closing undoes
// all three.
AudioSystem Audio{};
static const ZSS_CardAudioOps HostAudio = {ZSS_AudioOpen, ZSS_AudioWrite, ZSS_AudioClose};
// The sink is reached through this table, so DartAudioUse can put other functions in place of the
// host's.
const ZSS_CardAudioOps* AudioOps = &HostAudio;
}  // namespace os2emu::dart
using os2emu::dart::Audio;

static constexpr uint32_t LogCapacity = 256;
// Separate from Audio.Lock, so the log can be read while a command holds the device.
static std::mutex LogLock;
static os2emu::MciLogEntry Log[LogCapacity];
static uint32_t LogCount = 0;
static USHORT FailMessage = 0;
static ULONG FailFlags = 0;

static bool ShouldFail(USHORT message, ULONG flags) {
    std::lock_guard<std::mutex> lock(LogLock);
    // Zero means that no failure is armed. All bits of FailFlags must be present in the command:
    // armed with MCI_BUFFER and MCI_ALLOCATE_MEMORY, it lets a deallocation pass and stays armed
    // for the next allocation.
    if (FailMessage == 0 || FailMessage != message || (flags & FailFlags) != FailFlags) return false;
    FailMessage = 0;
    return true;
}

static ULONG Logged(USHORT device, USHORT message, ULONG flags, ULONG result) {
    std::lock_guard<std::mutex> lock(LogLock);
    // When the log is full further entries are dropped, but the result is still handed back to the
    // caller.
    if (LogCount < LogCapacity) Log[LogCount++] = os2emu::MciLogEntry{device, message, flags, result};
    return result;
}

// Lock held.
static void CloseSink() {
    if (Audio.Sink != nullptr) os2emu::dart::AudioOps->Close(Audio.Sink);
    Audio.Sink = nullptr;
}

// Lock held. Gives the buffer memory back.
static void FreeBuffers() {
    // The array of MCI_MIX_BUFFER belongs to the program; only the sample memory hanging from it
    // is freed here. The array must therefore still exist when the device is closed.
    for (uint32_t i = 0; i < Audio.BufferCount; ++i) {
        std::free(Audio.BufferList[i].pBuffer);
        Audio.BufferList[i].pBuffer = nullptr;
        Audio.BufferList[i].ulBufferLength = 0;
    }
    Audio.BufferList = nullptr;
    Audio.BufferCount = 0;
}

static ULONG Open(ULONG flags, void* parameters) {
    auto* p = static_cast<MCI_AMP_OPEN_PARMS*>(parameters);
    if (p == nullptr) return MCIERR_MISSING_PARAMETER;
    if (!(flags & MCI_OPEN_TYPE_ID)) return MCIERR_UNSUPPORTED_FLAG;
    // With MCI_OPEN_TYPE_ID the pointer field carries a number, not a string. 0x00010009 is type 9
    // with ordinal 1 and is accepted; 0x00030009 is refused for its ordinal.
    const uintptr_t type = reinterpret_cast<uintptr_t>(p->pszDeviceType);
    // Ordinal 0 is the default amplifier-mixer; this system has those two names for one device.
    if ((type & 0xFFFF) != MCI_DEVTYPE_AUDIO_AMPMIX || ((type >> 16) & 0xFFFF) > 2) return MCIERR_CANNOT_LOAD_DRIVER;
    std::lock_guard<std::mutex> lock(Audio.Lock);
    if (Audio.Open) return MCIERR_DEVICE_OPEN;
    Audio.Open = true;
    Audio.MixerReady = false;
    p->usDeviceID = os2emu::dart::DeviceId;
    return MCIERR_SUCCESS;
}

static ULONG MixSetup(ULONG flags, void* parameters) {
    auto* p = static_cast<MCI_MIXSETUP_PARMS*>(parameters);
    if (p == nullptr) return MCIERR_MISSING_PARAMETER;
    std::unique_lock<std::mutex> lock(Audio.Lock);
    if (flags & MCI_MIXSETUP_DEINIT) {
        os2emu::dart::WaitIdle(lock);
        os2emu::dart::StopStream();
        Audio.MixerReady = false;
        return MCIERR_SUCCESS;
    }
    if (!(flags & MCI_MIXSETUP_INIT)) return MCIERR_UNSUPPORTED_FLAG;
    if (p->ulFormatTag != MCI_WAVE_FORMAT_PCM || (p->ulBitsPerSample != 8 && p->ulBitsPerSample != 16) ||
        (p->ulChannels != 1 && p->ulChannels != 2) || p->ulSamplesPerSec < 1000 || p->ulSamplesPerSec > 192000 ||
        p->ulDeviceType != MCI_DEVTYPE_WAVEFORM_AUDIO)
        return MCIERR_UNSUPP_FORMAT_MODE;
    if (p->ulFormatMode != MCI_PLAY) return MCIERR_UNSUPP_FORMAT_MODE;
    if (p->pmixEvent == nullptr) return MCIERR_MISSING_PARAMETER;
    const ZSS_AudioFormat format{p->ulSamplesPerSec, static_cast<uint16_t>(p->ulChannels),
                                 static_cast<uint16_t>(p->ulBitsPerSample)};
    // A sink of the same format stays open across a repeated set-up; one of another format is
    // closed, since it cannot take the new samples.
    if (Audio.Sink != nullptr && std::memcmp(&format, &Audio.Format, sizeof format) != 0) CloseSink();
    Audio.Format = format;
    // 16-bit stereo gives 2 * 2 = 4 bytes a frame, so at 44100 Hz the buffer size proposed below
    // is 4410 * 4 = 17640 bytes.
    Audio.FrameBytes = p->ulChannels * (p->ulBitsPerSample / 8);
    Audio.Event = p->pmixEvent;
    Audio.MixerReady = true;
    p->ulMixHandle = os2emu::dart::DeviceId;
    p->pmixWrite = os2emu::dart::Write;
    p->pmixRead = nullptr;
    // About a tenth of a second per buffer, the way the audio system would propose it.
    p->ulBufferSize = (p->ulSamplesPerSec / 10) * Audio.FrameBytes;
    // Only a proposal: Buffers takes whatever count and size the program asks for, up to
    // MaxBuffers and MaxBufferBytes.
    p->ulNumBuffers = 4;
    os2emu::dart::StartThread();
    return MCIERR_SUCCESS;
}

static ULONG Buffers(ULONG flags, void* parameters) {
    auto* p = static_cast<MCI_BUFFER_PARMS*>(parameters);
    if (p == nullptr) return MCIERR_MISSING_PARAMETER;
    std::unique_lock<std::mutex> lock(Audio.Lock);
    if (flags & MCI_DEALLOCATE_MEMORY) {
        // The program must name the same array it allocated with. The null check keeps a null list
        // from matching when nothing is allocated.
        if (p->pBufList == nullptr || p->pBufList != Audio.BufferList) return MCIERR_INVALID_BUFFER;
        // Nothing may still be reading them.
        os2emu::dart::WaitIdle(lock);
        os2emu::dart::StopStream();
        FreeBuffers();
        return MCIERR_SUCCESS;
    }
    if (!(flags & MCI_ALLOCATE_MEMORY)) return MCIERR_UNSUPPORTED_FLAG;
    if (!Audio.MixerReady) return MCIERR_INVALID_DEVICE_ID;
    // One set of buffers at a time; the old one must be deallocated first.
    if (Audio.BufferList != nullptr) return MCIERR_INVALID_BUFFER;
    if (p->pBufList == nullptr || p->ulNumBuffers == 0 || p->ulBufferSize == 0) return MCIERR_MISSING_PARAMETER;
    if (p->ulNumBuffers > os2emu::dart::MaxBuffers || p->ulBufferSize > os2emu::dart::MaxBufferBytes)
        return MCIERR_OUT_OF_MEMORY;
    auto* list = static_cast<MCI_MIX_BUFFER*>(p->pBufList);
    for (ULONG i = 0; i < p->ulNumBuffers; ++i) {
        list[i].ulStructLength = sizeof(MCI_MIX_BUFFER);
        list[i].pBuffer = std::calloc(1, p->ulBufferSize);
        list[i].ulBufferLength = p->ulBufferSize;
        if (list[i].pBuffer == nullptr) {
            // All or nothing: the blocks already obtained are freed again, and Audio.BufferList
            // stays null, so a later attempt is allowed.
            for (ULONG j = 0; j < i; ++j) std::free(list[j].pBuffer);
            return MCIERR_OUT_OF_MEMORY;
        }
    }
    Audio.BufferList = list;
    Audio.BufferCount = p->ulNumBuffers;
    return MCIERR_SUCCESS;
}

// Ends the output only; the buffers, the mixer set-up and the open device all remain.
static ULONG Stop() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    os2emu::dart::WaitIdle(lock);
    os2emu::dart::StopStream();
    return MCIERR_SUCCESS;
}

// Lock held.
static void CloseLocked(std::unique_lock<std::mutex>& lock) {
    os2emu::dart::WaitIdle(lock);
    os2emu::dart::StopStream();
    // The thread has to be gone before the buffers and the sink are released below, as it may use
    // both.
    os2emu::dart::StopThread(lock);
    // Buffers the program never released go with the device.
    if (Audio.BufferList != nullptr) FreeBuffers();
    CloseSink();
    Audio.Open = false;
    Audio.MixerReady = false;
    Audio.Event = nullptr;
    Audio.PlayheadNs = 0;
}

static ULONG Close() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    // The audio-system thread cannot wait for itself to end.
    if (os2emu::dart::OnAudioThread() || os2emu::dart::InsideEvent()) return MCIERR_UNRECOGNIZED_COMMAND;
    CloseLocked(lock);
    return MCIERR_SUCCESS;
}

static ULONG Dispatch(USHORT deviceId, USHORT message, ULONG flags, PVOID parameters) {
    // Opening is the one command sent without a device ID, because the ID is its result; every
    // other command must carry DeviceId.
    if (message == MCI_OPEN) return deviceId == 0 ? Open(flags, parameters) : MCIERR_INVALID_DEVICE_ID;
    {
        // The lock is let go before the handler runs, since each handler takes it again and a
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(Audio.Lock);
        if (!Audio.Open || deviceId != os2emu::dart::DeviceId) return MCIERR_INVALID_DEVICE_ID;
    }
    switch (message) {
    case MCI_CLOSE: return Close();
    case MCI_STOP: return Stop();
    case MCI_BUFFER: return Buffers(flags, parameters);
    case MCI_MIXSETUP: return MixSetup(flags, parameters);
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

ULONG mciSendCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID parameters, USHORT) {
    if (ShouldFail(message, flags)) return Logged(deviceId, message, flags, MCIERR_OUT_OF_MEMORY);
    // Dispatch finishes before Logged is entered, so the entry holds the real result, and commands
    // that overlap appear in the order they ended.
    return Logged(deviceId, message, flags, Dispatch(deviceId, message, flags, parameters));
}

void os2emu::DartAudioShutdown() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    // A thread that is still there is ended even if the device is no longer marked open.
    if (Audio.Open || Audio.Thread != nullptr) CloseLocked(lock);
    CloseSink();
    Audio.Held = false;
}

void os2emu::DartAudioUse(const ZSS_CardAudioOps* audio) {
    std::lock_guard<std::mutex> lock(Audio.Lock);
    // Closed through the old table before the switch, because the sink belongs to the functions
    // that opened it.
    CloseSink();
    os2emu::dart::AudioOps = audio != nullptr ? audio : &os2emu::dart::HostAudio;
}

uint32_t os2emu::MciLogCount() {
    std::lock_guard<std::mutex> lock(LogLock);
    return LogCount;
}

os2emu::MciLogEntry os2emu::MciLogAt(uint32_t index) {
    std::lock_guard<std::mutex> lock(LogLock);
    // An index past the end gives an empty entry instead of an old one left in the array.
    return index < LogCount ? Log[index] : os2emu::MciLogEntry{};
}

void os2emu::MciLogClear() {
    std::lock_guard<std::mutex> lock(LogLock);
    LogCount = 0;
    // Also disarms a failure that was requested but has not happened yet, so it cannot reach the
    // next test.
    FailMessage = 0;
}

// Holds one request; a second call before the failure happens replaces the first.
void os2emu::MciFailNext(USHORT message, ULONG flags) {
    std::lock_guard<std::mutex> lock(LogLock);
    FailMessage = message;
    FailFlags = flags;
}
