// The card as a whole: plugging in, its time base against the machine clock, and its sink.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/machine/clock.h"
#include "platform/machine/gf1_internal.h"
#include "platform/machine/hex_digit.h"

namespace machine {

namespace gf1 {
Card Gus;
}
using gf1::Gus;

// Sink handling follows the Sound Blaster's: taken before the card's lock, never under it.
static std::mutex SinkLock;
static ZSS_AudioSink* Sink = nullptr;
static ZSS_AudioFormat SinkFormat{};
static int16_t Outgoing[2 * gf1::PendingCapacity];

static constexpr uint64_t FlushIntervalNs = 10'000'000;

// The ports a card decodes: mix control and its neighbours, the GF1 itself, the revision latch.
struct PortRange {
    uint16_t Offset;
    uint16_t Count;
};
static constexpr PortRange Decoded[] = {{0x000, 16}, {0x100, 8}, {0x506, 1}};

bool Gf1PortFrom(const char* ultrasnd, uint16_t* port) {
    *port = 0;
    if (ultrasnd == nullptr) return false;
    const char* p = ultrasnd;
    while (*p == ' ' || *p == ',' || *p == '$') ++p;
    uint32_t value = 0;
    int digits = 0;
    for (int d; (d = HexDigit(*p)) >= 0 && digits < 4; ++p, ++digits) value = value * 16 + static_cast<uint32_t>(d);
    if (digits == 0 || value < 0x200 || value > 0x2F0 || (value & 0x0F) != 0) return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

static uint64_t FrameAt(uint64_t ns) {
    const uint32_t rate = Gf1SynthRate(Gus.Synth);
    if (ns <= Gus.BaseNs) return Gus.BaseFrame;
    return Gus.BaseFrame + (ns - Gus.BaseNs) * rate / 1'000'000'000ull;
}

// Lock held. Renders `count` frames into the pending buffer while a sink is wanted; frames that
// find it full, and all frames while none is wanted, only move the voices on.
static void Render(uint64_t count) {
    while (count > 0) {
        const uint32_t room = gf1::PendingCapacity - Gus.PendingFrames;
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, Gus.SinkWanted && room > 0 ? room : 1u << 20));
        int16_t* into = Gus.SinkWanted && room > 0 ? Gus.Pending + 2 * size_t{Gus.PendingFrames} : nullptr;
        Gf1SynthRender(Gus.Synth, into, n);
        if (into != nullptr) Gus.PendingFrames += n;
        Gus.Frames += n;
        count -= n;
    }
}

namespace gf1 {

void CatchUp() {
    const uint64_t target = FrameAt(TimeNs());
    if (target > Gus.Frames) Render(target - Gus.Frames);
}

void RunAhead(uint32_t count) {
    CatchUp();
    Render(count);
}

static void FlushEvent(void*);

void WantSink() {
    Gus.SinkWanted = true;
    if (Gus.FlushEventId == 0)
        Gus.FlushEventId = ScheduleAt(TimeNs() + FlushIntervalNs, FlushEvent, nullptr);
}

void RateMayHaveChanged(uint32_t oldRate) {
    if (Gf1SynthRate(Gus.Synth) == oldRate) return;
    // Frames run ahead of machine time start the new rate's count, so time never goes back.
    // Plugged in before the machine starts, the card starts with machine time at 0.
    Gus.BaseNs = Running() ? TimeNs() : 0;
    Gus.BaseFrame = Gus.Frames;
    Gus.PendingFrames = 0;
    Gus.SinkWanted = false;
}

// Hands the pending frames to the sink, opening it at the card's present rate or closing it
// when no longer wanted. `fromEvent`: the flush event keeps itself going while a sink is wanted.
static void Flush(bool fromEvent) {
    std::lock_guard<std::mutex> sinkLock(SinkLock);
    uint32_t frames = 0;
    bool wanted = false;
    ZSS_AudioFormat format{};
    const ZSS_CardAudioOps* audio = nullptr;
    {
        std::lock_guard<std::mutex> lock(Gus.Lock);
        if (!Gus.Present) return;
        CatchUp();
        frames = Gus.PendingFrames;
        std::memcpy(Outgoing, Gus.Pending, size_t{frames} * 2 * sizeof(int16_t));
        Gus.PendingFrames = 0;
        wanted = Gus.SinkWanted;
        format = ZSS_AudioFormat{Gf1SynthRate(Gus.Synth), 2, 16};
        audio = Gus.Audio;
        if (fromEvent) {
            Gus.FlushEventId = 0;
            if (wanted)
                Gus.FlushEventId = ScheduleAt(TimeNs() + FlushIntervalNs, FlushEvent, nullptr);
        }
        Gus.FramesToSink += frames;
    }
    if (Sink != nullptr && (!wanted || SinkFormat.Rate != format.Rate)) {
        audio->Close(Sink);
        Sink = nullptr;
    }
    if (!wanted) return;
    if (Sink == nullptr) {
        Sink = audio->Open(format);
        SinkFormat = format;
    }
    if (Sink != nullptr && frames > 0) audio->Write(Sink, Outgoing, frames);
}

static void FlushEvent(void*) { Flush(true); }

}  // namespace gf1

void Gf1Flush() { gf1::Flush(false); }

bool Gf1PlugIn(uint16_t port, uint32_t dramKb, uint8_t revision, const ZSS_CardAudioOps* audio) {
    Gf1Unplug();
    for (std::size_t i = 0; i < std::size(Decoded); ++i) {
        if (!ClaimPorts(static_cast<uint16_t>(port + Decoded[i].Offset), Decoded[i].Count,
                                   &gf1::Ports, nullptr)) {
            for (std::size_t j = 0; j < i; ++j)
                ReleasePorts(static_cast<uint16_t>(port + Decoded[j].Offset), Decoded[j].Count);
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(Gus.Lock);
    const uint32_t banks = std::clamp<uint32_t>(dramKb / 256, 1, 4);
    Gus.Synth.DramSize = banks * 256 * 1024;
    Gus.Synth.Dram = new uint8_t[Gus.Synth.DramSize]();
    Gf1SynthReset(Gus.Synth);
    Gus.Present = true;
    Gus.Port = port;
    Gus.Revision = revision;
    Gus.Audio = audio;
    Gus.VoiceSelect = Gus.RegisterSelect = Gus.DataLow = 0;
    Gus.DramAddress = 0;
    Gus.Reset = 0;
    Gus.MixControl = 0;
    // Plugged in before the machine starts, the card starts with machine time at 0.
    Gus.BaseNs = Running() ? TimeNs() : 0;
    Gus.BaseFrame = Gus.Frames = Gus.FramesToSink = 0;
    Gus.SinkWanted = false;
    Gus.PendingFrames = 0;
    Gus.FlushEventId = 0;
    return true;
}

void Gf1Unplug() {
    gf1::Flush(false);
    {
        std::lock_guard<std::mutex> sinkLock(SinkLock);
        std::lock_guard<std::mutex> lock(Gus.Lock);
        if (!Gus.Present) return;
        if (Gus.FlushEventId != 0) Cancel(Gus.FlushEventId);
        Gus.FlushEventId = 0;
        for (const PortRange& r : Decoded) ReleasePorts(static_cast<uint16_t>(Gus.Port + r.Offset), r.Count);
        Gus.Present = false;
        delete[] Gus.Synth.Dram;
        Gus.Synth.Dram = nullptr;
        Gus.Synth.DramSize = 0;
        if (Sink != nullptr) Gus.Audio->Close(Sink);
        Sink = nullptr;
    }
}

Gf1State Gf1Snapshot() {
    std::lock_guard<std::mutex> lock(Gus.Lock);
    Gf1State s{};
    s.Present = Gus.Present;
    if (!Gus.Present) return s;
    gf1::CatchUp();
    s.Port = Gus.Port;
    s.DramSize = Gus.Synth.DramSize;
    s.Reset = Gus.Reset;
    s.MixControl = Gus.MixControl;
    s.OutputRate = Gf1SynthRate(Gus.Synth);
    s.FramesRendered = Gus.Frames;
    s.FramesToSink = Gus.FramesToSink;
    s.Synth = Gus.Synth;
    s.Synth.Dram = nullptr;
    return s;
}

bool Gf1ReadDram(uint32_t address, uint8_t* bytes, uint32_t count) {
    std::lock_guard<std::mutex> lock(Gus.Lock);
    if (!Gus.Present || address > Gus.Synth.DramSize || count > Gus.Synth.DramSize - address) return false;
    std::memcpy(bytes, Gus.Synth.Dram + address, count);
    return true;
}

}  // namespace machine
