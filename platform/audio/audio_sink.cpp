// Choosing a sink from ZSS_AUDIO, and what every sink shares: the record, pacing and dispatch.
#include "platform/audio/audio_sink.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "platform/audio/audio_sink_internal.h"
#include "platform/host/printable.h"
#include "platform/machine/clock.h"

// A paced sink may run this far ahead of machine time, as a sound card's own buffer would.
static constexpr uint64_t PaceLeadNs = 60'000'000;
// Further behind than this, a paced sink starts over from now instead of letting a burst through.
static constexpr uint64_t PaceSlackNs = 200'000'000;

// Each notice is given once per run; once ALSA has been found missing it is not asked again.
static bool NoDeviceNoticeShown = false;
static bool UnknownSettingNoticeShown = false;

static void Notice(const char* text) { std::fprintf(stderr, "%s\n", text); }

ZSS_AudioSink* ZSS_AudioNewSink(const ZSS_AudioSinkOps* ops, const ZSS_AudioFormat& format) {
    ZSS_AudioSink* sink = new ZSS_AudioSink{};
    sink->Ops = ops;
    sink->Format = format;
    sink->Fd = -1;
    return sink;
}

bool ZSS_AudioFormatValid(const ZSS_AudioFormat& format) {
    return format.Rate > 0 && format.Rate <= 384000 && (format.Channels == 1 || format.Channels == 2) &&
           (format.Bits == 8 || format.Bits == 16);
}

uint32_t ZSS_AudioFrameBytes(const ZSS_AudioFormat& format) {
    return static_cast<uint32_t>(format.Channels) * (format.Bits / 8u);
}

static bool EndsWith(const char* text, const char* tail) {
    std::size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

static ZSS_AudioSink* Paced(ZSS_AudioSink* sink) {
    sink->Paced = sink->Format.Rate > 0 && !ZSS_MachineFastTime();
    sink->PaceStartNs = ZSS_MachineTimeNs();
    return sink;
}

// ZSS_AUDIO, "auto" when unset or empty.
static const char* AudioSetting() {
    const char* setting = std::getenv("ZSS_AUDIO");
    return setting == nullptr || *setting == '\0' ? "auto" : setting;
}

ZSS_AudioSink* ZSS_AudioOpen(const ZSS_AudioFormat& format) {
    const char* setting = AudioSetting();
    if (std::strcmp(setting, "none") == 0) return Paced(ZSS_AudioOpenSilent(format));
    if (EndsWith(setting, ".wav")) {
        std::string refusal;
        ZSS_AudioSink* wav = ZSS_AudioOpenWav(setting, format, 0, &refusal);
        if (wav != nullptr) {
            wav->NoticeName = ZSS_Printable(setting);
            return Paced(wav);
        }
        std::fprintf(stderr, "ZSS_AUDIO: cannot write %s: %s; playing silently.\n", ZSS_Printable(setting).c_str(),
                     refusal.c_str());
        return Paced(ZSS_AudioOpenSilent(format));
    }
    if (std::strcmp(setting, "auto") != 0 && !UnknownSettingNoticeShown) {
        UnknownSettingNoticeShown = true;
        std::fprintf(stderr, "ZSS_AUDIO: unknown setting %s; using auto.\n", ZSS_Printable(setting).c_str());
    }
    // In fast time nothing could play at the right speed, so nothing is opened.
    if (ZSS_MachineFastTime()) return Paced(ZSS_AudioOpenSilent(format));
    if (!NoDeviceNoticeShown) {
        ZSS_AudioSink* alsa = ZSS_AudioOpenAlsa(format);
        if (alsa != nullptr) return alsa;  // its blocking writes are the pace
        NoDeviceNoticeShown = true;
        Notice("ZSS_AUDIO: no sound device; playing silently.");
    }
    return Paced(ZSS_AudioOpenSilent(format));
}

void ZSS_AudioCheckSetting() {
    const char* setting = AudioSetting();
    if (std::strcmp(setting, "none") == 0 || EndsWith(setting, ".wav")) return;
    ZSS_AudioClose(ZSS_AudioOpen({44100, 2, 16}));
}

static void Pace(ZSS_AudioSink* sink) {
    uint64_t due = sink->PaceStartNs + sink->FramesWritten * 1'000'000'000ull / sink->Format.Rate;
    uint64_t now = ZSS_MachineTimeNs();
    if (due + PaceSlackNs < now) {
        // The writer fell silent for a while: pace from here on, as an underrun would.
        sink->PaceStartNs = now - sink->FramesWritten * 1'000'000'000ull / sink->Format.Rate;
        return;
    }
    if (due > now + PaceLeadNs) std::this_thread::sleep_for(std::chrono::nanoseconds(due - now - PaceLeadNs));
}

// The cards and the mixer put the right channel first in a stereo frame: their weight for the
// first sample grows with the panning, and panning 255 is hard right in the module format. Hosts
// (ALSA, WAV) want the left channel first, so stereo frames are turned round on the way out.
void ZSS_AudioTurnStereo(void* frames, uint32_t frameCount, uint16_t bits) {
    uint8_t* bytes = static_cast<uint8_t*>(frames);
    // Chunks of eight frames through a local array, so that the compiler turns them as vectors.
    constexpr uint32_t kChunk = 8;
    uint32_t f = 0;
    if (bits == 16) {
        for (; f + kChunk <= frameCount; f += kChunk) {
            uint32_t chunk[kChunk];
            std::memcpy(chunk, bytes + 4 * size_t{f}, sizeof chunk);
            for (uint32_t& frame : chunk) frame = (frame >> 16) | (frame << 16);
            std::memcpy(bytes + 4 * size_t{f}, chunk, sizeof chunk);
        }
        for (; f < frameCount; ++f) {
            std::swap(bytes[4 * size_t{f}], bytes[4 * size_t{f} + 2]);
            std::swap(bytes[4 * size_t{f} + 1], bytes[4 * size_t{f} + 3]);
        }
    } else {
        for (; f + kChunk <= frameCount; f += kChunk) {
            uint16_t chunk[kChunk];
            std::memcpy(chunk, bytes + 2 * size_t{f}, sizeof chunk);
            for (uint16_t& frame : chunk) frame = static_cast<uint16_t>((frame >> 8) | (frame << 8));
            std::memcpy(bytes + 2 * size_t{f}, chunk, sizeof chunk);
        }
        for (; f < frameCount; ++f) std::swap(bytes[2 * size_t{f}], bytes[2 * size_t{f} + 1]);
    }
}

static bool WriteHostOrder(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    if (sink->Format.Channels != 2) return sink->Ops->Write(sink, frames, frameCount);
    const uint32_t frameBytes = ZSS_AudioFrameBytes(sink->Format);
    alignas(16) uint8_t turned[16384];
    const uint32_t chunkFrames = sizeof turned / frameBytes;
    const uint8_t* in = static_cast<const uint8_t*>(frames);
    while (frameCount > 0) {
        uint32_t n = frameCount < chunkFrames ? frameCount : chunkFrames;
        std::memcpy(turned, in, n * frameBytes);
        ZSS_AudioTurnStereo(turned, n, sink->Format.Bits);
        if (!sink->Ops->Write(sink, turned, n)) return false;
        in += n * frameBytes;
        frameCount -= n;
    }
    return true;
}

static bool Written(ZSS_AudioSink* sink, bool written, uint32_t frameCount) {
    if (!written) {
        sink->Failed = true;
        // The program plays on, so this is the one sign that its recording has stopped.
        if (!sink->NoticeName.empty())
            std::fprintf(stderr, "ZSS_AUDIO: writing %s failed: %s; recording stopped.\n", sink->NoticeName.c_str(),
                         sink->Failure[0] != '\0' ? sink->Failure : "unknown error");
        return false;
    }
    sink->FramesWritten += frameCount;
    if (sink->Paced) Pace(sink);
    return true;
}

bool ZSS_AudioWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    if (sink == nullptr || sink->Failed) return false;
    if (frameCount == 0) return true;
    return Written(sink, WriteHostOrder(sink, frames, frameCount), frameCount);
}

bool ZSS_AudioWriteHostOrder(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    if (sink == nullptr || sink->Failed) return false;
    if (frameCount == 0) return true;
    return Written(sink, sink->Ops->Write(sink, frames, frameCount), frameCount);
}

void ZSS_AudioClose(ZSS_AudioSink* sink) {
    if (sink == nullptr) return;
    sink->Ops->Close(sink);
    delete sink;
}

ZSS_AudioKind ZSS_AudioSinkKind(const ZSS_AudioSink* sink) { return sink->Ops->Kind; }
const ZSS_AudioFormat& ZSS_AudioSinkFormat(const ZSS_AudioSink* sink) { return sink->Format; }
uint64_t ZSS_AudioFramesWritten(const ZSS_AudioSink* sink) { return sink->FramesWritten; }
const char* ZSS_AudioFailure(const ZSS_AudioSink* sink) { return sink->Failure; }
