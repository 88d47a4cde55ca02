// What every sink shares: the record, the file kinds, the pace arithmetic and dispatch.
#include "platform/audio/audio_sink.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/audio/audio_sink_internal.h"
#include "platform/host/printable.h"

// A paced sink may run this far ahead of machine time beyond what the device itself buffers, as
// a sound card's own buffer would. With ALSA that leaves a real device's blocking in charge.
static constexpr int64_t PaceLeadNs = 60'000'000;
// Further behind than this, a paced sink starts over from now instead of letting a burst through.
static constexpr int64_t PaceSlackNs = 200'000'000;

ZSS_AudioSink* ZSS_AudioNewSink(const ZSS_AudioSinkOps* ops, const ZSS_AudioFormat& format) {
    ZSS_AudioSink* sink = new ZSS_AudioSink{};
    sink->Ops = ops;
    sink->Format = format;
    sink->Fd = -1;
    return sink;
}

bool ZSS_AudioFormatValid(const ZSS_AudioFormat& format) {
    return format.Rate > 0 && format.Rate <= 384000 && (format.Channels == 1 || format.Channels == 2) &&
           (format.Bits == 8 || format.Bits == 16 || format.Bits == 24 || format.Bits == 32);
}

uint32_t ZSS_AudioFrameBytes(const ZSS_AudioFormat& format) {
    return static_cast<uint32_t>(format.Channels) * (format.Bits / 8u);
}

namespace {
struct FileKindName {
    ZSS_AudioFileKind Kind;
    const char* Extension;
};
const FileKindName FileKindNames[] = {{ZSS_AudioFileKind::Wav, "wav"},
                                      {ZSS_AudioFileKind::Flac, "flac"},
                                      {ZSS_AudioFileKind::Ogg, "ogg"},
                                      {ZSS_AudioFileKind::Raw, "raw"}};
}  // namespace

bool ZSS_AudioFileKindOf(const std::string& name, ZSS_AudioFileKind& kind) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FileKindName& k : FileKindNames) {
        if (extension == k.Extension) {
            kind = k.Kind;
            return true;
        }
    }
    return false;
}

ZSS_AudioSink* ZSS_AudioOpenFile(const char* path, ZSS_AudioFileKind kind, const ZSS_AudioFormat& format,
                                 uint64_t plannedFrames, std::string* refusal) {
    switch (kind) {
        case ZSS_AudioFileKind::Flac:
            return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Flac, plannedFrames, refusal);
        case ZSS_AudioFileKind::Ogg:
            return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Ogg, plannedFrames, refusal);
        case ZSS_AudioFileKind::Raw: return ZSS_AudioOpenRawFile(path, format, refusal);
        case ZSS_AudioFileKind::Wav: break;
    }
    return ZSS_AudioOpenWav(path, format, plannedFrames, refusal);
}

uint64_t ZSS_AudioPaceWaitNs(ZSS_AudioSink* sink, uint64_t nowNs) {
    const int64_t playedNs = static_cast<int64_t>(static_cast<unsigned __int128>(sink->FramesWritten) *
                                                  1'000'000'000u / sink->Format.Rate);
    const int64_t now = static_cast<int64_t>(nowNs);
    const int64_t lead = PaceLeadNs + static_cast<int64_t>(sink->BufferNs);
    const int64_t due = sink->PaceStartNs + playedNs;
    if (due + PaceSlackNs < now) {
        // The writer fell silent for a while: pace from here on, as an underrun would.
        sink->PaceStartNs = now - playedNs;
        return 0;
    }
    if (due <= now + lead) return 0;
    if (sink->Ops->Holding != nullptr && sink->Ops->Holding(sink)) {
        // A device whose clock runs a little faster than the machine's keeps the writer this far
        // ahead by its own blocking: follow it rather than let its buffer run dry.
        sink->PaceStartNs = now + lead - playedNs;
        return 0;
    }
    return static_cast<uint64_t>(due - now - lead);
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
    if (sink->Pace != nullptr) sink->Pace(sink);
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
uint64_t ZSS_AudioFramesWritten(const ZSS_AudioSink* sink) { return sink->FramesWritten; }
const char* ZSS_AudioFailure(const ZSS_AudioSink* sink) { return sink->Failure; }
