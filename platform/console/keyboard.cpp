// The keyboard: one key queue filled from a script, a terminal or a plain byte stream.
#include "platform/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/terminal.h"
#include "platform/console/terminal_decoder.h"
#include "platform/host/printable.h"
#include "platform/machine/clock.h"

enum class KeySource : uint8_t { None, Script, Terminal, Stream };

static constexpr uint8_t EscKey = 27;
static constexpr uint32_t QueueCapacity = 256;
// How long the rest of an escape sequence may take to arrive before a lone Esc counts as the key.
static constexpr int EscapeWaitMs = 30;

// Keys are pushed from the program's thread (terminal, stream) or the machine's event thread
// (script); the lock is never taken on the periodic path.
static std::mutex QueueLock;
static uint8_t Queue[QueueCapacity];
static uint32_t QueueHead = 0;
static uint32_t QueueCount = 0;

static KeySource Source = KeySource::None;
static int InputFd = -1;
// The stream or terminal has no more bytes: once the queue is empty an Esc is always waiting,
// so that every key wait of a program ends, however many keys it reads or discards.
static bool InputEnded = false;
static ZSS_TerminalDecoder Decoder;

static ZSS_ScriptedKey ScriptKeys[ZSS_MAX_SCRIPTED_KEYS];
static std::atomic<bool> ScriptDelivered[ZSS_MAX_SCRIPTED_KEYS];
static std::atomic<uint32_t> ScriptCount{0};
// Only the next key waits in the machine's event queue, which is shared with the emulated chips.
static std::atomic<uint32_t> ScriptNext{0};
static std::atomic<uint32_t> ScriptEventId{0};
static std::atomic<bool> ScriptScheduleFailed{false};
// Keys of an older script that fire after a restart are recognised and dropped.
static std::atomic<uint32_t> ScriptGeneration{0};
static std::chrono::steady_clock::time_point ScriptWallStart;

static uint32_t QueueRoom() { return QueueCapacity - QueueCount; }

// Caller holds QueueLock. A key of two bytes goes in whole or not at all.
static void PushKey(const uint8_t* bytes, uint32_t length) {
    if (QueueRoom() < length) return;
    for (uint32_t i = 0; i < length; ++i) Queue[(QueueHead + QueueCount++) % QueueCapacity] = bytes[i];
}

// Marked under the lock, so a reader that finds the queue empty never sees a key as delivered
// before it is in the queue. Returns whether the key went in.
static bool DeliverScripted(uint32_t index) {
    std::lock_guard<std::mutex> hold(QueueLock);
    if (ScriptDelivered[index].exchange(true)) return false;
    if (QueueRoom() < ScriptKeys[index].Length) return false;
    PushKey(ScriptKeys[index].Bytes, ScriptKeys[index].Length);
    return true;
}

static constexpr uint32_t IndexBits = 16;

static void ScriptEvent(void* context);

static void ScheduleScriptFrom(uint32_t index, uintptr_t generation) {
    ScriptNext.store(index);
    if (index >= ScriptCount) return;
    void* tag = reinterpret_cast<void*>((generation << IndexBits) | index);
    uint32_t id = machine::ScheduleAt(ScriptKeys[index].AtNs, ScriptEvent, tag);
    // A full event queue: the next key poll tries again.
    if (id == 0) ScriptScheduleFailed.store(true);
    ScriptEventId.store(id);
}

static void ScriptEvent(void* context) {
    uintptr_t tag = reinterpret_cast<uintptr_t>(context);
    uint32_t index = static_cast<uint32_t>(tag & ((1u << IndexBits) - 1));
    uint32_t generation = static_cast<uint32_t>(tag >> IndexBits);
    if (generation != ScriptGeneration.load() || index >= ScriptCount) return;
    // Machine time stands at the key's time until the program has seen it.
    if (DeliverScripted(index)) machine::HoldForInput();
    ScheduleScriptFrom(index + 1, generation);
}

// Without a running machine there is no machine time to wait for; the wall clock since the
// script started stands in, so a script never stalls.
static void DeliverScriptByWallClock() {
    if (ScriptScheduleFailed.exchange(false)) ScheduleScriptFrom(ScriptNext.load(), ScriptGeneration.load());
    if (machine::Running()) return;
    auto elapsed = std::chrono::steady_clock::now() - ScriptWallStart;
    uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    for (uint32_t i = 0; i < ScriptCount && ScriptKeys[i].AtNs <= now; ++i) DeliverScripted(i);
}

static bool ScriptExhausted() {
    for (uint32_t i = 0; i < ScriptCount; ++i)
        if (!ScriptDelivered[i].load()) return false;
    return true;
}

// Caller holds QueueLock. True when bytes are waiting; notes the end of input.
static bool InputReady(int timeoutMs) {
    pollfd p{InputFd, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return false;
    if (p.revents & POLLIN) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) InputEnded = true;
    return false;
}

static void FillFromStream() {
    if (InputEnded || QueueRoom() == 0 || !InputReady(0)) return;
    uint8_t bytes[QueueCapacity];
    ssize_t n = read(InputFd, bytes, QueueRoom());
    if (n <= 0) {
        InputEnded = true;
        return;
    }
    PushKey(bytes, static_cast<uint32_t>(n));
}

static void FillFromTerminal() {
    if (InputEnded) return;
    uint8_t keys[3];
    // The keys never outnumber the bytes read, but for the two of a sequence begun before.
    while (QueueRoom() > 6 && InputReady(0)) {
        uint8_t bytes[64];
        uint32_t want = (QueueRoom() - 3) / 2;
        ssize_t n = read(InputFd, bytes, want < sizeof bytes ? want : sizeof bytes);
        if (n <= 0) {
            InputEnded = true;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) PushKey(keys, ZSS_DecodeTerminalByte(Decoder, bytes[i], keys));
    }
    // Nothing more follows a sequence begun before the end of input either.
    if (ZSS_DecoderPending(Decoder) && (InputEnded || !InputReady(EscapeWaitMs)))
        PushKey(keys, ZSS_FlushTerminalDecoder(Decoder, keys));
}

// Caller holds QueueLock.
static void Fill() {
    switch (Source) {
        case KeySource::Terminal: FillFromTerminal(); break;
        case KeySource::Stream: FillFromStream(); break;
        default: break;
    }
}

static void ResetQueue() {
    std::lock_guard<std::mutex> hold(QueueLock);
    QueueHead = 0;
    QueueCount = 0;
    InputEnded = false;
    Decoder = ZSS_TerminalDecoder{};
}

void ZSS_KeyboardStop() {
    if (Source == KeySource::Script) {
        ScriptGeneration.fetch_add(1);
        machine::Cancel(ScriptEventId.load());
    }
    if (Source == KeySource::Terminal) ZSS_TerminalRestore();
    ScriptCount = 0;
    Source = KeySource::None;
    ResetQueue();
    machine::InputSeen();
}

void ZSS_KeyboardStartScript(const std::vector<ZSS_ScriptedKey>& keys) {
    ZSS_KeyboardStop();
    uint32_t count = keys.size() < ZSS_MAX_SCRIPTED_KEYS ? static_cast<uint32_t>(keys.size()) : ZSS_MAX_SCRIPTED_KEYS;
    for (uint32_t i = 0; i < count; ++i) {
        ScriptKeys[i] = keys[i];
        ScriptDelivered[i].store(false);
    }
    ScriptCount = count;
    Source = KeySource::Script;
    ScriptWallStart = std::chrono::steady_clock::now();
    ScriptScheduleFailed.store(false);
    ScheduleScriptFrom(0, ScriptGeneration.load());
}

void ZSS_KeyboardStartTerminal(int fd) {
    ZSS_KeyboardStop();
    InputFd = fd;
    // A terminal that refuses the mode is still read, byte by byte as it delivers them.
    ZSS_TerminalEnterRaw(fd);
    Source = KeySource::Terminal;
}

void ZSS_KeyboardStartStream(int fd) {
    ZSS_KeyboardStop();
    InputFd = fd;
    Source = KeySource::Stream;
}

void ZSS_KeyboardStart() {
    const char* script = std::getenv("ZSS_KEYS");
    if (script != nullptr && script[0] != '\0') {
        std::vector<ZSS_ScriptedKey> keys;
        if (!ZSS_ParseKeyScript(script, keys)) {
            // Reading the terminal instead could wait for ever under CI: end the run at once.
            std::fprintf(stderr, "ZSS_KEYS: cannot read \"%s\"; pressing Esc instead\n", ZSS_Printable(script).c_str());
            keys.assign(1, ZSS_ScriptedKey{0, {EscKey, 0}, 1});
        }
        ZSS_KeyboardStartScript(keys);
    } else if (isatty(STDIN_FILENO)) {
        ZSS_KeyboardStartTerminal(STDIN_FILENO);
    } else {
        ZSS_KeyboardStartStream(STDIN_FILENO);
    }
}

// Caller holds QueueLock.
static bool TakeKey(uint8_t& key) {
    if (QueueCount == 0) return false;
    key = Queue[QueueHead];
    QueueHead = (QueueHead + 1) % QueueCapacity;
    --QueueCount;
    return true;
}

// How long a poll that found nothing waits at most for the machine's next event: what a key
// from the terminal or a stream may wait to be seen.
static constexpr uint64_t IdleLongestNs = 20'000'000;

// A poll that found nothing: the program waits, and machine time moves meanwhile, to the next
// event the machine has (an interrupt, the next scripted key), so that a polling loop turns
// once per event. Without a running machine the wall clock delivers the script: a short sleep.
static void Idle() {
    if (machine::Running()) {
        machine::IdleUntilNextEvent(IdleLongestNs);
        return;
    }
    machine::ProgramWait wait;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool ZSS_KeyPressed() {
    if (Source == KeySource::None) ZSS_KeyboardStart();
    if (Source == KeySource::Script) DeliverScriptByWallClock();
    bool waiting;
    {
        std::lock_guard<std::mutex> hold(QueueLock);
        Fill();
        waiting = QueueCount > 0 || InputEnded;
    }
    if (waiting)
        machine::InputSeen();
    else
        Idle();
    return waiting;
}

uint8_t ZSS_ReadKey() {
    if (Source == KeySource::None) ZSS_KeyboardStart();
    for (;;) {
        if (Source == KeySource::Script) DeliverScriptByWallClock();
        {
            std::lock_guard<std::mutex> hold(QueueLock);
            Fill();
            uint8_t key;
            if (TakeKey(key)) {
                machine::InputSeen();
                return key;
            }
            // Nothing more can come: answer Esc rather than wait for ever.
            if (InputEnded || (Source == KeySource::Script && ScriptExhausted())) return EscKey;
        }
        Idle();
    }
}
