// The audio-system thread: it plays the written buffers one after another on the machine clock,
// hands their bytes to the host sink a little ahead of time (as a sound card's own buffer would
// hold them), and reports each buffer's completion when machine time reaches its end. The end
// of a buffer is a machine event that waits (boundedly) for the report, so in fast time the
// clock never runs ahead of the stream.
#include <algorithm>
#include <chrono>

#include "platform/audio/audio_sink.h"
#include "platform/machine/clock.h"
#include "platform/os2/dart_internal.h"

namespace os2emu {

namespace dart {

// Bytes reach the sink this far ahead of machine time, in slices of about 10 ms: enough that the
// sound card never starves, little enough that a paced sink never has to hold the thread back.
static constexpr uint64_t SinkLeadNs = 40'000'000;
static constexpr uint32_t SliceFrames = 441;
// Generous: only a host slowed down (a sanitizer build on a busy machine) comes near it.
static constexpr auto ReportLimit = std::chrono::milliseconds(5000);
// Real time: a stream this far behind machine time did not run meanwhile (the program was
// stopped with Ctrl-Z). Longer than a busy host's hiccup, shorter than the time a paced sink
// waits before it starts its pace over.
static constexpr uint64_t StallNs = 100'000'000;

static uint64_t FramesToNs(uint64_t frames, uint32_t rate) { return frames * 1'000'000'000ull / rate; }

bool OnAudioThread() { return Audio.Thread != nullptr && std::this_thread::get_id() == Audio.ThreadId; }

bool InsideEvent() { return Audio.InEvent && Audio.EventCaller == std::this_thread::get_id(); }

void WaitIdle(std::unique_lock<std::mutex>& lock) {
    if (OnAudioThread() || InsideEvent()) return;
    Audio.Idle.wait(lock, [] { return !Audio.InEvent && !Audio.SinkBusy; });
}

static void CancelCompletion() {
    if (Audio.CompletionEvent != 0) machine::Cancel(Audio.CompletionEvent);
    Audio.CompletionEvent = 0;
    // A completion event already on its way finds its serial outdated.
    ++Audio.ScheduledSerial;
    Audio.Reported.notify_all();
}

void StopStream() {
    CancelCompletion();
    Audio.Head = Audio.Count = 0;
    Audio.Streaming = false;
    Audio.DryReported = false;
}

static void CompletionEvent(void* context) {
    const uint64_t serial = reinterpret_cast<uintptr_t>(context);
    std::unique_lock<std::mutex> lock(Audio.Lock);
    if (serial != Audio.ScheduledSerial || Audio.Quit) return;
    Audio.CompletionEvent = 0;
    Audio.DueSerial = serial;
    Audio.Wake.notify_all();
    Audio.Reported.wait_for(lock, ReportLimit, [serial] {
        return Audio.ReportedSerial >= serial || Audio.Quit || Audio.Held || serial != Audio.ScheduledSerial;
    });
}

// Lock held. The head buffer's end becomes the next completion.
static void ScheduleCompletion() {
    if (Audio.Held || Audio.Count == 0 || Audio.CompletionEvent != 0) return;
    const Entry& head = Audio.Queue[Audio.Head];
    const uint64_t endNs = head.StartNs + FramesToNs(head.Frames, Audio.Format.Rate);
    const uint64_t serial = ++Audio.ScheduledSerial;
    Audio.CompletionEvent = machine::ScheduleAt(endNs, CompletionEvent, reinterpret_cast<void*>(serial));
}

LONG Write(uintptr_t mixHandle, MCI_MIX_BUFFER* buffers, ULONG count) {
    if (mixHandle != DeviceId || (buffers == nullptr && count > 0)) return static_cast<LONG>(MCIERR_INVALID_DEVICE_ID);
    const uint64_t now = machine::TimeNs();
    std::lock_guard<std::mutex> lock(Audio.Lock);
    if (!Audio.MixerReady) return static_cast<LONG>(MCIERR_INVALID_DEVICE_ID);
    if (count > QueueCapacity - Audio.Count) return static_cast<LONG>(MCIERR_OUT_OF_MEMORY);
    for (ULONG i = 0; i < count; ++i)
        if (buffers[i].pBuffer == nullptr || buffers[i].ulBufferLength > MaxBufferBytes)
            return static_cast<LONG>(MCIERR_INVALID_BUFFER);
    for (ULONG i = 0; i < count; ++i) {
        const uint32_t frames = buffers[i].ulBufferLength / Audio.FrameBytes;
        // After running dry the stream starts again from now.
        const uint64_t start = Audio.Count == 0 ? std::max(Audio.PlayheadNs, now) : Audio.PlayheadNs;
        Audio.Queue[(Audio.Head + Audio.Count) % QueueCapacity] = Entry{&buffers[i], start, frames, 0};
        ++Audio.Count;
        Audio.PlayheadNs = start + FramesToNs(frames, Audio.Format.Rate);
    }
    if (count > 0) {
        Audio.Streaming = true;
        Audio.DryReported = false;
    }
    ScheduleCompletion();
    Audio.Wake.notify_all();
    return 0;
}

// Lock held. Calls the event routine without the lock, as the audio system's callback.
static void Deliver(std::unique_lock<std::mutex>& lock, ULONG status, MCI_MIX_BUFFER* buffer, ULONG flags) {
    const MIXEREVENT event = Audio.Event;
    if (event == nullptr) return;
    Audio.InEvent = true;
    Audio.EventCaller = std::this_thread::get_id();
    lock.unlock();
    event(status, buffer, flags);
    lock.lock();
    Audio.InEvent = false;
    Audio.Idle.notify_all();
}

// Lock held. The head buffer has played: its completion, and the stream error when nothing
// follows it.
static void CompleteHead(std::unique_lock<std::mutex>& lock) {
    MCI_MIX_BUFFER* buffer = Audio.Queue[Audio.Head].Buffer;
    Audio.Head = (Audio.Head + 1) % QueueCapacity;
    --Audio.Count;
    Deliver(lock, 0, buffer, MIX_WRITE_COMPLETE);
    if (Audio.Count == 0 && Audio.Streaming && !Audio.DryReported) {
        Audio.DryReported = true;
        Deliver(lock, MIX_STATUS_OUT_OF_BUFFERS, nullptr, MIX_STREAM_ERROR | MIX_WRITE_COMPLETE);
    }
    ScheduleCompletion();
}

static int UnsentEntry() {
    for (uint32_t i = 0; i < Audio.Count; ++i) {
        const Entry& e = Audio.Queue[(Audio.Head + i) % QueueCapacity];
        if (e.SentFrames < e.Frames) return static_cast<int>((Audio.Head + i) % QueueCapacity);
    }
    return -1;
}

// Lock held. After a stall, what fell due meanwhile counts as played without reaching the sink,
// as a sound card would have played on. Sent late through a sink that keeps real time, it would
// keep the stream that far behind for good, every completion overdue.
static void DropStalledFrames() {
    const int unsent = UnsentEntry();
    if (unsent < 0 || machine::FastTime()) return;
    const uint64_t now = machine::TimeNs();
    const Entry& first = Audio.Queue[unsent];
    if (first.StartNs + FramesToNs(first.SentFrames, Audio.Format.Rate) + StallNs >= now) return;
    for (uint32_t i = 0; i < Audio.Count; ++i) {
        Entry& e = Audio.Queue[(Audio.Head + i) % QueueCapacity];
        if (e.StartNs >= now) break;
        const uint64_t due = std::min<uint64_t>(e.Frames, (now - e.StartNs) * Audio.Format.Rate / 1'000'000'000ull);
        if (due <= e.SentFrames) continue;
        e.SentFrames = static_cast<uint32_t>(due);
    }
}

// Lock held. Sends one slice of `e`; the lock is released while the sink takes it.
static void SendSlice(std::unique_lock<std::mutex>& lock, Entry& e) {
    const uint32_t frames = std::min(SliceFrames, e.Frames - e.SentFrames);
    const uint8_t* bytes = static_cast<const uint8_t*>(e.Buffer->pBuffer) + size_t{e.SentFrames} * Audio.FrameBytes;
    e.SentFrames += frames;
    if (Audio.Sink == nullptr) Audio.Sink = AudioOps->Open(Audio.Format);
    ZSS_AudioSink* sink = Audio.Sink;
    Audio.SinkBusy = true;
    lock.unlock();
    if (sink != nullptr) AudioOps->Write(sink, bytes, frames);
    lock.lock();
    Audio.SinkBusy = false;
    Audio.Idle.notify_all();
}

static void ThreadBody() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    while (!Audio.Quit) {
        if (Audio.Held) {
            Audio.Wake.wait(lock);
            continue;
        }
        DropStalledFrames();
        if (Audio.DueSerial > Audio.ReportedSerial) {
            const uint64_t serial = Audio.DueSerial;
            if (serial == Audio.ScheduledSerial && Audio.Count > 0) {
                // Whatever of it has not reached the sink yet goes now.
                Entry& head = Audio.Queue[Audio.Head];
                while (head.SentFrames < head.Frames && !Audio.Quit) SendSlice(lock, head);
                CompleteHead(lock);
            }
            Audio.ReportedSerial = serial;
            Audio.Reported.notify_all();
            continue;
        }
        const int unsent = UnsentEntry();
        if (unsent < 0) {
            Audio.Wake.wait(lock);
            continue;
        }
        if (machine::FastTime()) {
            // Each buffer reaches the sink at its completion, in step with machine time, so a
            // stop drops the same buffers on every run.
            Audio.Wake.wait(lock);
            continue;
        }
        Entry& e = Audio.Queue[unsent];
        const uint64_t sliceNs = e.StartNs + FramesToNs(e.SentFrames, Audio.Format.Rate);
        const uint64_t now = machine::TimeNs();
        if (sliceNs < now + SinkLeadNs) {
            SendSlice(lock, e);
            continue;
        }
        // Real time: machine time is the wall clock.
        Audio.Wake.wait_for(lock, std::chrono::nanoseconds(sliceNs - SinkLeadNs - now));
    }
}

void StartThread() {
    if (Audio.Thread != nullptr) return;
    Audio.Quit = false;
    Audio.Thread = new std::thread(ThreadBody);
    Audio.ThreadId = Audio.Thread->get_id();
}

void StopThread(std::unique_lock<std::mutex>& lock) {
    std::thread* thread = Audio.Thread;
    if (thread == nullptr || OnAudioThread()) return;
    Audio.Quit = true;
    Audio.Wake.notify_all();
    Audio.Reported.notify_all();
    lock.unlock();
    thread->join();
    lock.lock();
    delete thread;
    Audio.Thread = nullptr;
    Audio.ThreadId = std::thread::id();
    Audio.Quit = false;
}

}  // namespace dart

using dart::Audio;

void DartAudioHold(bool held) {
    std::lock_guard<std::mutex> lock(Audio.Lock);
    Audio.Held = held;
    if (held) dart::CancelCompletion();
    else dart::ScheduleCompletion();
    Audio.Wake.notify_all();
}

uint32_t DartAudioQueued(MCI_MIX_BUFFER** buffers, uint32_t max) {
    std::lock_guard<std::mutex> lock(Audio.Lock);
    for (uint32_t i = 0; i < Audio.Count && i < max; ++i)
        buffers[i] = Audio.Queue[(Audio.Head + i) % dart::QueueCapacity].Buffer;
    return Audio.Count;
}

bool DartAudioComplete() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    if (Audio.Count == 0) return false;
    MCI_MIX_BUFFER* buffer = Audio.Queue[Audio.Head].Buffer;
    Audio.Head = (Audio.Head + 1) % dart::QueueCapacity;
    --Audio.Count;
    dart::Deliver(lock, 0, buffer, MIX_WRITE_COMPLETE);
    return true;
}

void DartAudioReportDry() {
    std::unique_lock<std::mutex> lock(Audio.Lock);
    dart::Deliver(lock, MIX_STATUS_OUT_OF_BUFFERS, nullptr, MIX_STREAM_ERROR | MIX_WRITE_COMPLETE);
}

bool DartAudioOpen() {
    std::lock_guard<std::mutex> lock(Audio.Lock);
    return Audio.Open;
}

}  // namespace os2emu
