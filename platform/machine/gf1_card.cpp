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

// The machine time that the frames rendered so far reach.
static uint64_t RenderedNs() {
    return Gus.BaseNs + (Gus.Frames - Gus.BaseFrame) * 1'000'000'000ull / Gf1SynthRate(Gus.Synth);
}

static constexpr uint64_t ResampleOne = uint64_t{1} << 32;

// Lock held. Appends `count` frames at the card's rate to the pending ones at the recording's;
// what finds them full is lost.
static void Record(const int16_t* frames, uint32_t count) {
    for (uint32_t f = 0; f < count; ++f) {
        const int16_t left = frames[2 * f], right = frames[2 * f + 1];
        while (Gus.ResamplePhase <= ResampleOne) {
            if (Gus.PendingFrames < gf1::PendingCapacity) {
                const int64_t phase = static_cast<int64_t>(Gus.ResamplePhase);
                int16_t* into = Gus.Pending + 2 * size_t{Gus.PendingFrames++};
                into[0] = static_cast<int16_t>(Gus.Last[0] + (((left - Gus.Last[0]) * phase) >> 32));
                into[1] = static_cast<int16_t>(Gus.Last[1] + (((right - Gus.Last[1]) * phase) >> 32));
            }
            Gus.ResamplePhase += Gus.ResampleStep;
        }
        Gus.ResamplePhase -= ResampleOne;
        Gus.Last[0] = left;
        Gus.Last[1] = right;
    }
}

// Lock held. Renders `count` frames, into the recording once its rate is fixed; before that,
// and for every frame while none is recorded, they only move the voices on.
static void Render(uint64_t count) {
    int16_t chunk[2 * 256];
    while (count > 0) {
        const bool recorded = gf1::Recorded();
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, recorded ? 256u : 1u << 20));
        Gf1SynthRender(Gus.Synth, recorded ? chunk : nullptr, n);
        if (recorded) Record(chunk, n);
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

// Lock held. Fixes the recording's rate at the present one, owing it the silence so far.
static void FixRecordRate() {
    const uint32_t rate = Gf1SynthRate(Gus.Synth);
    const uint64_t rendered = RenderedNs();
    Gus.Take = RecordState::Voiced;
    Gus.RecordRate = rate;
    Gus.LeadFrames = rendered > Gus.RecordStartNs ? (rendered - Gus.RecordStartNs) * rate / 1'000'000'000ull : 0;
    Gus.ResampleStep = ResampleOne;
    Gus.ResamplePhase = ResampleOne;
    Gus.Last[0] = Gus.Last[1] = 0;
}

static void StartRecording() {
    Gus.Take = RecordState::Silent;
    Gus.RecordStartNs = RenderedNs();
}

// Lock held. The output has stopped, or the card goes: what was recorded is what stays.
static void EndRecording() {
    if (Gus.Take == RecordState::Silent) FixRecordRate();
    Gus.Take = RecordState::Ended;
}

static void FlushEvent(void*);

void WantSink() {
    if (Gus.Take == RecordState::Ended || Gus.Take == RecordState::Voiced) return;
    if (Gus.Take == RecordState::None) StartRecording();
    FixRecordRate();
    if (Gus.FlushEventId == 0)
        Gus.FlushEventId = ScheduleBackgroundAt(TimeNs() + FlushIntervalNs, FlushEvent, nullptr);
}

void OutputMayHaveStarted() {
    const bool on = (Gus.Reset & 3) == 3;
    if (on && Gus.Take == RecordState::None) StartRecording();
    if (on || (Gus.Take != RecordState::Silent && Gus.Take != RecordState::Voiced)) return;
    if (Gus.Take == RecordState::Silent && RenderedNs() < Gus.RecordStartNs + FlushIntervalNs)
        Gus.Take = RecordState::None;
    else
        EndRecording();
}

void RateMayHaveChanged(uint32_t oldRate) {
    const uint32_t rate = Gf1SynthRate(Gus.Synth);
    if (rate == oldRate) return;
    // Frames run ahead of machine time start the new rate's count, so time never goes back.
    // Plugged in before the machine starts, the card starts with machine time at 0.
    Gus.BaseNs = Running() ? TimeNs() : 0;
    Gus.BaseFrame = Gus.Frames;
    if (Gus.Take == RecordState::Voiced) {
        Gus.ResampleStep = (uint64_t{rate} << 32) / Gus.RecordRate;
    } else if (Gus.Take == RecordState::Silent) {
        // Silent so far at a rate nobody chose: the output starts over at the one set now.
        Gus.RecordStartNs = Gus.BaseNs;
    }
}

// Hands the pending frames to the sink, opening it at the recording's rate. `last`: the card
// goes, so a recording that never had a voice gets its silence now.
static void Flush(bool fromEvent, bool last) {
    static int16_t silence[2 * 1024];
    std::lock_guard<std::mutex> sinkLock(SinkLock);
    uint32_t frames = 0;
    uint64_t lead = 0;
    ZSS_AudioFormat format{};
    const ZSS_CardAudioOps* audio = nullptr;
    {
        std::lock_guard<std::mutex> lock(Gus.Lock);
        if (!Gus.Present) return;
        CatchUp();
        if (last && (Gus.Take == RecordState::Silent || Gus.Take == RecordState::Voiced)) EndRecording();
        frames = Gus.PendingFrames;
        std::memcpy(Outgoing, Gus.Pending, size_t{frames} * 2 * sizeof(int16_t));
        Gus.PendingFrames = 0;
        lead = Gus.LeadFrames;
        Gus.LeadFrames = 0;
        format = ZSS_AudioFormat{Gus.RecordRate, 2, 16};
        audio = Gus.Audio;
        if (fromEvent) {
            Gus.FlushEventId = 0;
            if (Gus.Take == RecordState::Voiced) Gus.FlushEventId = ScheduleBackgroundAt(TimeNs() + FlushIntervalNs, FlushEvent, nullptr);
        }
        Gus.FramesToSink += lead + frames;
    }
    if (lead == 0 && frames == 0) return;
    if (Sink == nullptr) Sink = audio->Open(format);
    if (Sink == nullptr) return;
    while (lead > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(lead, std::size(silence) / 2));
        if (!audio->Write(Sink, silence, n)) return;
        lead -= n;
    }
    if (frames > 0) audio->Write(Sink, Outgoing, frames);
}

static void FlushEvent(void*) { Flush(true, false); }

}  // namespace gf1

void Gf1Flush() { gf1::Flush(false, false); }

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
    Gus.Take = gf1::RecordState::None;
    Gus.RecordStartNs = 0;
    Gus.RecordRate = 0;
    Gus.LeadFrames = 0;
    Gus.PendingFrames = 0;
    Gus.FlushEventId = 0;
    return true;
}

void Gf1Unplug() {
    gf1::Flush(false, true);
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
