// Sound files through libsndfile: WAV (RF64 when longer than a WAV file can count), FLAC and Ogg
// Vorbis. The file is opened here rather than by libsndfile, so that a FIFO or a device never
// blocks the open or takes the recording, and the module being played is never replaced.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"
#include "platform/audio/output_file.h"
#include "platform/audio/sndfile_library.h"

static constexpr uint32_t ChunkFrames = 1024;
// The RIFF and data sizes of a plain WAV are 32-bit counts; a little is left for the header.
static constexpr uint64_t MaxPlainDataBytes = 0xFFFFFFFFull - 4096;
// How often a WAV header on disk is brought up to date, per second of audio: a program that dies
// between two writes leaves a file that readers take whole but for at most a tenth of a second
// at its end. Each update rewrites the header (a few system calls), at most once per write: a
// writer that hands over large pieces (zssrender) pays for one update per piece. A recording
// (ZSS_AudioBoundHeaderLag) is cut into pieces at those tenths, so that the file never holds
// more than a tenth past what the header counts, in the middle of a write too.
static constexpr uint32_t HeaderUpdatesPerSecond = 10;

struct SoundFile {
    SNDFILE* File;
    bool Wav;               // the frames' bytes are the file's bytes, and the header is kept true
    uint64_t Frames;        // in the file
    uint64_t HeaderFrames;  // as the header on disk counts them
    uint64_t HeaderEvery;   // frames between header updates
    uint64_t MaxFrames;     // what the container can count
    bool Bounded = false;   // writes are cut where the header falls HeaderEvery behind
};

static SoundFile* FileOf(ZSS_AudioSink* sink) { return static_cast<SoundFile*>(sink->Handle); }

// Only once a sound file is open, so the library is there.
static const ZSS_Sndfile& Sf() { return *ZSS_SndfileLibrary(); }

static void SetFailure(ZSS_AudioSink* sink, const char* why) {
    std::snprintf(sink->Failure, sizeof sink->Failure, "%s", why);
}

// The system's reason (a full disk, a size limit) is still in errno.
static bool Failed(ZSS_AudioSink* sink, SNDFILE* file) {
    SetFailure(sink, errno != 0 ? std::strerror(errno) : Sf().Error(file));
    return false;
}

uint64_t ZSS_WavMaxPlainFrames(const ZSS_AudioFormat& format) {
    uint32_t frameBytes = ZSS_AudioFrameBytes(format);
    return frameBytes == 0 ? 0 : MaxPlainDataBytes / frameBytes;
}

// Little-endian 16-bit, 24-bit and float frames and 8-bit unsigned frames are a WAV file's own
// data bytes: they go in as they are, in one write.
static bool WriteWavBytes(ZSS_AudioSink* sink, const uint8_t* bytes, uint32_t frameCount) {
    SoundFile& file = *FileOf(sink);
    const sf_count_t size = static_cast<sf_count_t>(frameCount) * ZSS_AudioFrameBytes(sink->Format);
    errno = 0;
    const sf_count_t done = Sf().WriteRaw(file.File, bytes, size);
    file.Frames += static_cast<uint64_t>(done > 0 ? done : 0) / ZSS_AudioFrameBytes(sink->Format);
    return done == size || Failed(sink, file.File);
}

// 24-bit and float frames go to the encoders as ints (the 24 bits at the top) or floats.
static bool WriteEncodedWide(ZSS_AudioSink* sink, const uint8_t* bytes, uint32_t frameCount) {
    SoundFile& file = *FileOf(sink);
    const uint32_t channels = sink->Format.Channels;
    const bool floats = sink->Format.Bits == 32;
    int ints[ChunkFrames * 2];
    float reals[ChunkFrames * 2];
    while (frameCount > 0) {
        const uint32_t n = frameCount < ChunkFrames ? frameCount : ChunkFrames;
        const uint32_t items = n * channels;
        sf_count_t done = 0;
        errno = 0;
        if (floats) {
            std::memcpy(reals, bytes, items * 4u);
            done = Sf().WriteFloat(file.File, reals, n);
        } else {
            for (uint32_t i = 0; i < items; ++i)
                ints[i] = static_cast<int>(static_cast<uint32_t>(bytes[3 * i]) << 8 |
                                           static_cast<uint32_t>(bytes[3 * i + 1]) << 16 |
                                           static_cast<uint32_t>(bytes[3 * i + 2]) << 24);
            done = Sf().WriteInt(file.File, ints, n);
        }
        if (done != static_cast<sf_count_t>(n)) return Failed(sink, file.File);
        file.Frames += n;
        bytes += items * (sink->Format.Bits / 8u);
        frameCount -= n;
    }
    return true;
}

// libsndfile's encoders take items in host order; our frames are little-endian bytes (or
// unsigned bytes), so they pass through a small buffer of shorts.
static bool WriteEncoded(ZSS_AudioSink* sink, const uint8_t* bytes, uint32_t frameCount) {
    if (sink->Format.Bits > 16) return WriteEncodedWide(sink, bytes, frameCount);
    SoundFile& file = *FileOf(sink);
    uint32_t channels = sink->Format.Channels;
    short chunk[ChunkFrames * 2];
    while (frameCount > 0) {
        uint32_t n = frameCount < ChunkFrames ? frameCount : ChunkFrames;
        uint32_t items = n * channels;
        for (uint32_t i = 0; i < items; ++i) {
            if (sink->Format.Bits == 16)
                chunk[i] = static_cast<short>(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
            else
                chunk[i] = static_cast<short>((bytes[i] - 128) * 256);
        }
        errno = 0;
        if (Sf().WriteShort(file.File, chunk, n) != static_cast<sf_count_t>(n)) return Failed(sink, file.File);
        file.Frames += n;
        bytes += items * (sink->Format.Bits / 8u);
        frameCount -= n;
    }
    return true;
}

// A WAV file's frames, the header brought up to date after them once it is a tenth behind; for a
// bounded recording in pieces that end there.
static bool WriteWavKeepingCount(ZSS_AudioSink* sink, const uint8_t* bytes, uint32_t frameCount) {
    SoundFile& file = *FileOf(sink);
    const uint32_t frameBytes = ZSS_AudioFrameBytes(sink->Format);
    while (frameCount > 0) {
        const uint64_t room = file.Bounded ? file.HeaderFrames + file.HeaderEvery - file.Frames : frameCount;
        const uint32_t n = room < frameCount ? static_cast<uint32_t>(room) : frameCount;
        if (!WriteWavBytes(sink, bytes, n)) return false;
        if (file.Frames - file.HeaderFrames >= file.HeaderEvery) {
            Sf().Command(file.File, SFC_UPDATE_HEADER_NOW, nullptr, 0);
            file.HeaderFrames = file.Frames;
        }
        bytes += size_t{n} * frameBytes;
        frameCount -= n;
    }
    return true;
}

static bool SoundFileWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    SoundFile& file = *FileOf(sink);
    const uint64_t room = file.MaxFrames - file.Frames;
    const uint32_t fitting = room < frameCount ? static_cast<uint32_t>(room) : frameCount;
    const uint8_t* bytes = static_cast<const uint8_t*>(frames);
    bool written = file.Wav ? WriteWavKeepingCount(sink, bytes, fitting) : WriteEncoded(sink, bytes, fitting);
    if (written && fitting < frameCount) {
        SetFailure(sink, "the file holds the 4 GiB that a WAV file can count");
        written = false;
    }
    return written;
}

static void SoundFileClose(ZSS_AudioSink* sink) {
    SoundFile* file = FileOf(sink);
    if (file == nullptr) return;
    Sf().Close(file->File);
    delete file;
    sink->Handle = nullptr;
}

static const ZSS_AudioSinkOps WavOps = {ZSS_AudioKind::Wav, SoundFileWrite, SoundFileClose, nullptr};
static const ZSS_AudioSinkOps FlacOps = {ZSS_AudioKind::Flac, SoundFileWrite, SoundFileClose, nullptr};
static const ZSS_AudioSinkOps OggOps = {ZSS_AudioKind::Ogg, SoundFileWrite, SoundFileClose, nullptr};

// libsndfile's format word for the container and sample width; RF64 for a WAV longer than a
// plain one can count.
// FLAC has no float samples: that word fails libsndfile's check.
static int FormatWord(ZSS_AudioContainer container, uint16_t bits, bool rf64) {
    const int wide = bits == 24 ? SF_FORMAT_PCM_24 : bits == 32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16;
    switch (container) {
        case ZSS_AudioContainer::Flac: return SF_FORMAT_FLAC | (bits == 8 ? SF_FORMAT_PCM_S8 : wide);
        case ZSS_AudioContainer::Ogg: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case ZSS_AudioContainer::Wav: break;
    }
    return (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | (bits == 8 ? SF_FORMAT_PCM_U8 : wide);
}

bool ZSS_AudioContainerWritable(ZSS_AudioContainer container) {
    const ZSS_Sndfile* library = ZSS_SndfileLibrary();
    if (library == nullptr) return false;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = 44100;
    info.channels = 2;
    info.format = FormatWord(container, 16, false);
    return library->FormatCheck(&info) != 0;
}

ZSS_AudioSink* ZSS_AudioOpenSoundFile(const char* path, const ZSS_AudioFormat& format, ZSS_AudioContainer container,
                                      uint64_t plannedFrames, std::string* refusal, bool keepExisting) {
    if (path == nullptr || !ZSS_AudioFormatValid(format)) {
        if (refusal != nullptr) *refusal = "unusable format";
        return nullptr;
    }
    std::string why;
    const ZSS_Sndfile* library = ZSS_SndfileLibrary(&why);
    if (library == nullptr) {
        if (refusal != nullptr) *refusal = why;
        return nullptr;
    }
    const bool wav = container == ZSS_AudioContainer::Wav;
    const bool rf64 = wav && plannedFrames > ZSS_WavMaxPlainFrames(format);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(format.Rate);
    info.channels = format.Channels;
    info.format = FormatWord(container, format.Bits, rf64);
    if (!library->FormatCheck(&info)) {
        if (refusal != nullptr) *refusal = "this libsndfile cannot write that format";
        return nullptr;
    }
    int fd = ZSS_AudioOpenOutputFile(path, refusal, keepExisting);
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file, or at once when it cannot open it.
    SNDFILE* file = library->OpenFd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        if (refusal != nullptr) *refusal = library->Error(nullptr);
        return nullptr;
    }
    const ZSS_AudioSinkOps* ops = wav ? &WavOps : container == ZSS_AudioContainer::Flac ? &FlacOps : &OggOps;
    ZSS_AudioSink* sink = ZSS_AudioNewSink(ops, format);
    uint64_t every = format.Rate / HeaderUpdatesPerSecond;
    const uint64_t most = wav && !rf64 ? ZSS_WavMaxPlainFrames(format) : UINT64_MAX;
    sink->Handle = new SoundFile{file, wav, 0, 0, every > 0 ? every : 1, most};
    return sink;
}

ZSS_AudioSink* ZSS_AudioOpenWav(const char* path, const ZSS_AudioFormat& format, uint64_t plannedFrames,
                                std::string* refusal, bool keepExisting) {
    return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Wav, plannedFrames, refusal, keepExisting);
}

void ZSS_AudioBoundHeaderLag(ZSS_AudioSink* sink) {
    if (sink != nullptr && sink->Ops == &WavOps) FileOf(sink)->Bounded = true;
}
