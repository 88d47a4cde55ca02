// The emulated Sound Blaster's playback: one machine event per block. At the end of each block
// the card pulls the block through the DMA controller, hands it to the sink and raises its IRQ,
// so the handler refills what has just been played. In fast time blocks follow each other at
// their machine times; in real time a sink that took its frames has kept its own pace (ALSA
// blocks, the others sleep against the clock), so the next block follows at once and the sink
// is the card's clock: nothing drifts, however long it plays.
#include <algorithm>

#include "platform/machine/clock.h"
#include "platform/machine/dma8237.h"
#include "platform/machine/pic.h"
#include "platform/machine/soundblaster_internal.h"

namespace machine {

namespace sb {
std::mutex SinkLock;
ZSS_AudioSink* Sink = nullptr;
ZSS_AudioFormat SinkFormat{};
}  // namespace sb
using sb::Sb;

// The longest block: 65536 sixteen-bit samples.
static uint8_t BlockData[65536 * 2];

static uint64_t BlockEnd(const sb::Transfer& t, uint64_t k) {
    return t.StartNs + static_cast<uint64_t>(static_cast<unsigned __int128>(k) * t.BlockNsNumerator /
                                             t.BlockNsDenominator);
}

static void BlockEvent(void* context);

static void Schedule(uint64_t at) {
    Sb.Play.EventId = ScheduleAt(
        at, BlockEvent, reinterpret_cast<void*>(static_cast<uintptr_t>(Sb.Play.Generation)));
}

// Opens a sink of this format unless the open one already is. Lock held.
static void PrepareSink(const ZSS_AudioFormat& format) {
    std::lock_guard<std::mutex> lock(sb::SinkLock);
    ZSS_AudioFormat& current = sb::SinkFormat;
    if (sb::Sink != nullptr && current.Rate == format.Rate && current.Channels == format.Channels &&
        current.Bits == format.Bits)
        return;
    if (sb::Sink != nullptr && Sb.Audio != nullptr) Sb.Audio->Close(sb::Sink);
    sb::Sink = Sb.Audio != nullptr ? Sb.Audio->Open(format) : nullptr;
    current = format;
}

void sb::CloseSink() {
    std::lock_guard<std::mutex> lock(SinkLock);
    if (Sink != nullptr && Sb.Audio != nullptr) Sb.Audio->Close(Sink);
    Sink = nullptr;
}

void sb::StartTransfer(bool wide, bool isSigned, bool autoInit, uint8_t channels, uint32_t units) {
    StopTransfer();
    Transfer& t = Sb.Play;
    t.Wide = wide;
    t.Signed = isSigned;
    t.AutoInit = autoInit;
    t.Channels = channels;
    t.DmaChannel = wide ? Sb.Jumpers.Dma16 : Sb.Jumpers.Dma8;
    t.BlockUnits = units;
    if (Sb.Major >= 4 && (wide || Sb.Command >= 0xC0)) {
        // The SB 16 plays frames per second as programmed by 41h.
        uint32_t rate = std::clamp<uint32_t>(Sb.OutputRate, 4000, 48000);
        t.SinkRate = rate;
        t.BlockNsNumerator = uint64_t{units} * 1000000000u;
        t.BlockNsDenominator = uint64_t{rate} * channels;
    } else {
        // The time constant counts microseconds per byte over all channels.
        uint32_t perByte = 256u - Sb.TimeConstant;
        t.SinkRate = 1000000u / perByte / channels;
        t.BlockNsNumerator = uint64_t{units} * perByte * 1000u;
        t.BlockNsDenominator = 1;
    }
    PrepareSink(ZSS_AudioFormat{t.SinkRate, channels, static_cast<uint16_t>(wide ? 16 : 8)});
    t.Playing = true;
    t.StartNs = TimeNs();
    t.BlockIndex = 0;
    Schedule(BlockEnd(t, 1));
}

void sb::StopTransfer() {
    Transfer& t = Sb.Play;
    if (t.EventId != 0) Cancel(t.EventId);
    t.EventId = 0;
    t.Playing = false;
    ++t.Generation;  // an event already on its way is ignored
}

// Turns the block's DMA bytes into the sink's format: signed 16-bit, unsigned 8-bit. Lock held.
static void ToSinkFormat(uint8_t* data, uint32_t bytes, const sb::Transfer& t) {
    bool silent = Sb.Major < 4 && !Sb.Speaker;
    if (silent) {
        std::fill(data, data + bytes, static_cast<uint8_t>(t.Wide ? 0 : 0x80));
        return;
    }
    if (t.Wide && !t.Signed)
        for (uint32_t i = 1; i < bytes; i += 2) data[i] ^= 0x80;
    if (!t.Wide && t.Signed)
        for (uint32_t i = 0; i < bytes; ++i) data[i] ^= 0x80;
}

static void BlockEvent(void* context) {
    uint32_t generation = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context));
    uint32_t frames;
    bool wantIrq;
    {
        std::lock_guard<std::mutex> lock(Sb.Lock);
        sb::Transfer& t = Sb.Play;
        if (!t.Playing || generation != t.Generation) return;
        t.EventId = 0;
        uint32_t unitBytes = t.Wide ? 2 : 1;
        uint32_t moved = DmaRead(t.DmaChannel, BlockData, t.BlockUnits);
        // A channel that stops delivering leaves the rest of the block silent; a DSP that got
        // no byte at all never reaches the block's end, so it does not interrupt.
        wantIrq = moved > 0;
        std::fill(BlockData + moved * unitBytes, BlockData + t.BlockUnits * unitBytes,
                  static_cast<uint8_t>(t.Wide || t.Signed ? 0 : 0x80));
        ToSinkFormat(BlockData, t.BlockUnits * unitBytes, t);
        frames = t.BlockUnits / t.Channels;
        ++Sb.BlocksPlayed;
    }
    bool written;
    {
        std::lock_guard<std::mutex> lock(sb::SinkLock);
        written = sb::Sink != nullptr && Sb.Audio != nullptr && Sb.Audio->Write(sb::Sink, BlockData, frames);
    }
    uint8_t irq = SB_NONE;
    {
        std::lock_guard<std::mutex> lock(Sb.Lock);
        sb::Transfer& t = Sb.Play;
        if (!t.Playing || generation != t.Generation) return;
        ++t.BlockIndex;
        if (t.AutoInit) {
            // Paced by the sink, the next block is due now: its own schedule, left behind by a
            // host that fell behind once, would put every later block before whatever else is
            // due (a key) for good.
            Schedule(written && !FastTime() ? TimeNs() : BlockEnd(t, t.BlockIndex + 1));
        } else {
            t.Playing = false;
        }
        bool& pending = t.Wide ? Sb.Pending16 : Sb.Pending8;
        // The line stays raised until acknowledged: no new edge reaches the controller meanwhile.
        if (wantIrq && !pending && Sb.Jumpers.Irq != SB_NONE) {
            pending = true;
            ++Sb.Interrupts;
            irq = Sb.Jumpers.Irq;
        }
    }
    if (irq != SB_NONE) PicRaise(irq);
}

}  // namespace machine
