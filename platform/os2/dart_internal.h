// The amplifier-mixer's state, shared by its commands and the audio-system thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/os2/dart_audio.h"

namespace os2emu {

namespace dart {

constexpr USHORT DeviceId = 1;
constexpr uint32_t QueueCapacity = 32;
constexpr uint32_t MaxBuffers = 32;
constexpr uint32_t MaxBufferBytes = 1024 * 1024;

struct Entry {
    MCI_MIX_BUFFER* Buffer;
    uint64_t StartNs;
    uint32_t Frames;
    uint32_t SentFrames;
};

struct AudioSystem {
    std::mutex Lock;
    std::condition_variable Wake;  // the audio-system thread
    std::condition_variable Idle;  // callers waiting for the thread to let go of the buffers

    bool Open;
    bool MixerReady;
    MIXEREVENT Event;
    ZSS_AudioFormat Format;
    uint32_t FrameBytes;

    // Buffers handed out by MCI_BUFFER.
    MCI_MIX_BUFFER* BufferList;
    uint32_t BufferCount;

    Entry Queue[QueueCapacity];
    uint32_t Head;
    uint32_t Count;
    uint64_t PlayheadNs;  // where the last written buffer ends
    bool Streaming;       // written to since the last stop: running dry is an error
    bool DryReported;

    // Completions are machine events, so that fast time cannot run past a buffer's end before
    // the audio-system thread has reported it. Each has a serial number.
    std::condition_variable Reported;  // the completion event waits for its report
    uint32_t CompletionEvent;
    uint64_t ScheduledSerial;
    uint64_t DueSerial;
    uint64_t ReportedSerial;

    bool Held;
    bool Quit;
    bool InEvent;    // the event routine runs
    std::thread::id EventCaller;  // on this thread
    bool SinkBusy;   // buffer bytes are on their way to the sink
    std::thread* Thread;
    std::thread::id ThreadId;

    ZSS_AudioSink* Sink;
};

extern AudioSystem Audio;
extern const ZSS_CardAudioOps* AudioOps;

// Lock held. Starts and stops the audio-system thread (stopping releases the lock while joining).
void StartThread();
void StopThread(std::unique_lock<std::mutex>& lock);
// Lock held. Waits until the thread has let go of every buffer (not on the thread itself).
void WaitIdle(std::unique_lock<std::mutex>& lock);
bool OnAudioThread();
// True on the thread that runs the event routine just now: it must not wait for itself.
bool InsideEvent();
// Lock held. Drops what is written; the stream stops.
void StopStream();
LONG Write(uintptr_t mixHandle, MCI_MIX_BUFFER* buffers, ULONG count);

}  // namespace dart

}  // namespace os2emu
