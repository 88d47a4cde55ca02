// Host audio sinks: where the sound of the emulated cards (and of zssrender) leaves the process.
// PCM is interleaved: 16-bit and 24-bit (packed in 3 bytes) frames are signed little-endian,
// 8-bit frames are unsigned, and 32-bit frames are little-endian IEEE floats. Stereo
// frames come as the cards deliver them, right channel first; the sinks write them left first.
#pragma once
#include <cstdint>
#include <string>

#include "mixer/stereo_turn.h"

struct ZSS_AudioFormat {
    uint32_t Rate;
    uint16_t Channels;  // 1 or 2
    uint16_t Bits;      // 8, 16, 24, or 32 for float
};

enum class ZSS_AudioKind : uint8_t { Silent, Alsa, Wav, Raw, Flac, Ogg };

// The sound files that libsndfile writes for us.
enum class ZSS_AudioContainer : uint8_t { Wav, Flac, Ogg };

struct ZSS_AudioSink;

// The kinds of sound file, told by a name's extension (case aside): .wav, .flac, .ogg, .raw.
// zssrender and ZSS_AUDIO choose them alike.
enum class ZSS_AudioFileKind : uint8_t { Wav, Flac, Ogg, Raw };
bool ZSS_AudioFileKindOf(const std::string& name, ZSS_AudioFileKind& kind);
// A sound file of that kind (see the single sinks below).
ZSS_AudioSink* ZSS_AudioOpenFile(const char* path, ZSS_AudioFileKind kind, const ZSS_AudioFormat& format,
                                 uint64_t plannedFrames = 0, std::string* refusal = nullptr);

// The sink that ZSS_AUDIO names: `auto` (the ALSA "default" device, silent in fast time or
// without a device), `none`, or a path whose extension names a sound file (a recording, as
// ZSS_AudioFileKindOf tells its kind). Sinks opened here keep pace with the
// machine clock in real time. Never fails: anything unusable falls back to silence with a notice
// on standard error. A file that cannot be written any more is reported there once; the
// sink then takes no more frames.
ZSS_AudioSink* ZSS_AudioOpen(const ZSS_AudioFormat& format);

// Gives at start-up the notice ZSS_AudioOpen would give later (no sound device, an unknown
// setting), so that it lands on the console before a program takes over the screen.
void ZSS_AudioCheckSetting();

// ZSS_AUDIO names a recording, but no card plays (the DOS build without BLASTER or ULTRASND): says
// once that nothing is recorded and that `cardSettings` name a card.
void ZSS_AudioNoCardNotice(const char* cardSettings);

// Says again that there was no sound device, when that was said; nothing otherwise.
void ZSS_AudioRepeatNoDeviceNotice();

// Single sinks, never paced (tools and tests). Null when the sink cannot be opened.
ZSS_AudioSink* ZSS_AudioOpenAlsa(const ZSS_AudioFormat& format);
// A WAV file is written only to a regular file (never to a FIFO or a device) and never over the
// module being played; `refusal` (when given) then says why. Its header is kept up to date as
// it grows, so a program that dies leaves a file readers take. A plain WAV counts at most
// ZSS_WavMaxPlainFrames frames and takes no more; when `plannedFrames` is more than that, the
// file is RF64, which has no such limit.
//
// With `keepExisting`, these file sinks only ever create their file (O_CREAT | O_EXCL): a name
// already taken, by a file made at any moment before the open too, is refused with
// ZSS_AudioFileExists as the reason, and the file is left as it is.
ZSS_AudioSink* ZSS_AudioOpenWav(const char* path, const ZSS_AudioFormat& format, uint64_t plannedFrames = 0,
                                std::string* refusal = nullptr, bool keepExisting = false);
extern const char* const ZSS_AudioFileExists;
uint64_t ZSS_WavMaxPlainFrames(const ZSS_AudioFormat& format);
// A WAV file's header then counts all but at most a tenth of a second of what the file holds
// at every moment, in the middle of a large write too (ZSS_AUDIO's recordings); without it,
// after every write. Does nothing to other sinks.
void ZSS_AudioBoundHeaderLag(ZSS_AudioSink* sink);
// A sound file of any container, under the same rules as a WAV file; FLAC and Ogg Vorbis keep
// no header up to date while they grow (their encoders finish the file when it is closed).
ZSS_AudioSink* ZSS_AudioOpenSoundFile(const char* path, const ZSS_AudioFormat& format, ZSS_AudioContainer container,
                                      uint64_t plannedFrames = 0, std::string* refusal = nullptr,
                                      bool keepExisting = false);
// Whether this host's libsndfile writes the container (FLAC and Ogg Vorbis are optional in it).
bool ZSS_AudioContainerWritable(ZSS_AudioContainer container);
// Raw PCM to a descriptor that stays the caller's, or into a regular file (the same rules as a
// WAV file) that the sink closes.
ZSS_AudioSink* ZSS_AudioOpenRaw(int fd, const ZSS_AudioFormat& format);
ZSS_AudioSink* ZSS_AudioOpenRawFile(const char* path, const ZSS_AudioFormat& format, std::string* refusal = nullptr,
                                    bool keepExisting = false);
// Raw PCM to a character device that takes writes (/dev/null, say); anything else is refused
// without being opened.
ZSS_AudioSink* ZSS_AudioOpenRawDevice(const char* path, const ZSS_AudioFormat& format, std::string* refusal = nullptr);
ZSS_AudioSink* ZSS_AudioOpenSilent(const ZSS_AudioFormat& format);

// Blocks until the sink has taken all `frameCount` frames. False when the sink has failed.
bool ZSS_AudioWrite(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount);
// The same for frames already in the host's order, left channel first: written as they are.
bool ZSS_AudioWriteHostOrder(ZSS_AudioSink* sink, const void* frames, uint32_t frameCount);
// Why the sink failed (such as "No space left on device"); empty while it has not.
const char* ZSS_AudioFailure(const ZSS_AudioSink* sink);
// Plays out what is queued and releases the sink. Accepts null.
void ZSS_AudioClose(ZSS_AudioSink* sink);

ZSS_AudioKind ZSS_AudioSinkKind(const ZSS_AudioSink* sink);
uint64_t ZSS_AudioFramesWritten(const ZSS_AudioSink* sink);
