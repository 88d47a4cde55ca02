// The WAV sink, through libsndfile: 16-bit signed or 8-bit unsigned PCM, as the frames come.
// The file is opened here rather than by libsndfile, so that a FIFO or a device never blocks the
// open or takes the recording, and the module being played is never replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sndfile.h>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"
#include "platform/host/file_identity.h"
#include "platform/host/printable.h"

static constexpr uint32_t ChunkFrames = 1024;
// The RIFF and data sizes of a plain WAV are 32-bit counts; a little is left for the header.
static constexpr uint64_t MaxPlainDataBytes = 0xFFFFFFFFull - 4096;
// How often the header on disk is brought up to date, per second of audio: a program that dies
// leaves a file that readers take whole but for at most a tenth of a second at its end. Each
// update rewrites the header (a few system calls); once per block would cost zssrender one
// every 128 frames.
static constexpr uint32_t HeaderUpdatesPerSecond = 10;

struct WavFile {
    SNDFILE* File;
    uint64_t Frames;        // in the file
    uint64_t HeaderFrames;  // as the header on disk counts them
    uint64_t HeaderEvery;   // frames between header updates
    uint64_t MaxFrames;     // what the container can count
};

static WavFile* Wav(ZSS_AudioSink* sink) { return static_cast<WavFile*>(sink->Handle); }

static void SetFailure(ZSS_AudioSink* sink, const char* why) {
    std::snprintf(sink->Failure, sizeof sink->Failure, "%s", why);
}

uint64_t ZSS_WavMaxPlainFrames(const ZSS_AudioFormat& format) {
    uint32_t frameBytes = ZSS_AudioFrameBytes(format);
    return frameBytes == 0 ? 0 : MaxPlainDataBytes / frameBytes;
}

// libsndfile takes items in host order; our frames are little-endian bytes (or unsigned bytes),
// so they pass through a small buffer of shorts, which libsndfile turns back into the file's form.
static bool WriteFrames(ZSS_AudioSink* sink, const uint8_t* bytes, uint32_t frameCount) {
    WavFile& wav = *Wav(sink);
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
        if (sf_writef_short(wav.File, chunk, n) != static_cast<sf_count_t>(n)) {
            // The system's reason (a full disk, a size limit) is still in errno.
            SetFailure(sink, errno != 0 ? std::strerror(errno) : sf_strerror(wav.File));
            return false;
        }
        wav.Frames += n;
        bytes += items * (sink->Format.Bits / 8u);
        frameCount -= n;
    }
    return true;
}

static bool WavWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount) {
    WavFile& wav = *Wav(sink);
    const uint64_t room = wav.MaxFrames - wav.Frames;
    const uint32_t fitting = room < frameCount ? static_cast<uint32_t>(room) : frameCount;
    bool written = WriteFrames(sink, static_cast<const uint8_t*>(frames), fitting);
    if (written && fitting < frameCount) {
        SetFailure(sink, "the file holds the 4 GiB that a WAV file can count");
        written = false;
    }
    if (written && wav.Frames - wav.HeaderFrames >= wav.HeaderEvery) {
        sf_command(wav.File, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        wav.HeaderFrames = wav.Frames;
    }
    return written;
}

static void WavClose(ZSS_AudioSink* sink) {
    WavFile* wav = Wav(sink);
    if (wav == nullptr) return;
    sf_close(wav->File);
    delete wav;
    sink->Handle = nullptr;
}

static const ZSS_AudioSinkOps WavOps = {ZSS_AudioKind::Wav, WavWrite, WavClose, nullptr};

static int Refuse(std::string* refusal, const std::string& why, int fd = -1) {
    if (refusal != nullptr) *refusal = why;
    if (fd >= 0) ::close(fd);
    return -1;
}

// A descriptor of the emptied regular file at `path`, or -1 with the reason.
static int OpenRegularFile(const char* path, std::string* refusal) {
    const char* const notRegular = "not a regular file";
    struct stat info {};
    // A FIFO or device is never opened: its open may block, or have effects of its own.
    if (::stat(path, &info) == 0 && !S_ISREG(info.st_mode)) return Refuse(refusal, notRegular);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    // ENXIO: a FIFO without a reader that appeared since the check.
    if (fd < 0) return Refuse(refusal, errno == ENXIO ? notRegular : std::strerror(errno));
    if (::fstat(fd, &info) != 0) return Refuse(refusal, std::strerror(errno), fd);
    if (!S_ISREG(info.st_mode)) return Refuse(refusal, notRegular, fd);
    if (const char* module = ZSS_ModuleFileAt(info))
        return Refuse(refusal, "it would overwrite " + ZSS_Printable(module), fd);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::ftruncate(fd, 0) != 0)
        return Refuse(refusal, std::strerror(errno), fd);
    return fd;
}

ZSS_AudioSink* ZSS_AudioOpenWav(const char* path, const ZSS_AudioFormat& format, uint64_t plannedFrames,
                                std::string* refusal) {
    if (path == nullptr || !ZSS_AudioFormatValid(format)) {
        Refuse(refusal, "unusable format");
        return nullptr;
    }
    const bool rf64 = plannedFrames > ZSS_WavMaxPlainFrames(format);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = static_cast<int>(format.Rate);
    info.channels = format.Channels;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | (format.Bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    int fd = OpenRegularFile(path, refusal);
    if (fd < 0) return nullptr;
    // libsndfile closes the descriptor with the file, or at once when it cannot open it.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr) {
        Refuse(refusal, sf_strerror(nullptr));
        return nullptr;
    }
    ZSS_AudioSink* sink = ZSS_AudioNewSink(&WavOps, format);
    uint64_t every = format.Rate / HeaderUpdatesPerSecond;
    sink->Handle = new WavFile{file, 0, 0, every > 0 ? every : 1, rf64 ? UINT64_MAX : ZSS_WavMaxPlainFrames(format)};
    return sink;
}
