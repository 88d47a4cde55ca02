// zssrender's command line, and where each module's sound goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/rules.h"
#include "mixer/mix_quality.h"

// --trace: the channels' line (note, base period, final volume and panning) or the voices' line
// (what the device plays, and a hash of each tick's audio).
enum class RenderTrace : uint8_t { None, Channels, Voices };

// --sample-format: what a sample of the output is; s16 the default, s24 and f32 taken from the
// float mix.
enum class RenderSampleFormat : uint8_t { S16, S24, F32 };

struct RenderOptions {
    std::vector<std::string> Inputs;
    std::string Output;         // -o as given: a file, "-" for standard output, or a folder
    std::string Format;         // --format: the kind of file for names zssrender makes (wav)
    uint64_t Microseconds = 0;  // --seconds
    uint64_t Frames = 0;        // from --seconds; 0: until the song repeats, at most MaxDefaultSeconds
    uint32_t Rate = 44100;
    uint32_t Volume = 128;      // the system's global volume, 0..128
    bool Mono = false;
    bool EightBit = false;
    RenderTrace Trace = RenderTrace::None;
    // --interpolation, --ramping, --stereo and --gain (the gain as a factor; GainDecibels as given)
    ZSS_MixQuality Quality;
    double GainDecibels = 0;
    RenderSampleFormat SampleFormat = RenderSampleFormat::S16;
    bool SampleFormatGiven = false;
    bool Normalize = false;  // render twice, the second time with the peak at NormalizePeakDecibels
    bool Bench = false;  // render to nowhere, print the loop's processor time
    ZSS_Rules Rules = ZSS_Rules::System;  // --rules=system|ft2
    bool Info = false;              // --info: the modules' facts, nothing rendered
    uint64_t StartMicroseconds = 0; // --start
    uint32_t Loops = 1;             // --loops: passes of the song without --seconds
    uint32_t Muted = 0;             // --mute and --solo: bit c for channel c + 1
    bool Quiet = false;             // -q: errors alone
    bool Stems = false;             // --stems: a file per channel
    bool Force = false;             // -f: an existing output file is replaced
    bool Help = false;
    bool Version = false;
};

constexpr uint32_t MaxDefaultSeconds = 600;
constexpr double NormalizePeakDecibels = -1.0;
constexpr double MaxGainDecibels = 60.0;  // either way

// What a file of sound is written as.
// Device: a character device named by -o (/dev/null, say), written raw PCM.
enum class RenderOutputKind : uint8_t { StandardOutput, Wav, Flac, Ogg, Raw, Device, Nowhere };

struct RenderJob {
    std::string Input;
    std::string Output;  // the file's name; empty for standard output and --bench
    RenderOutputKind Kind;
};

// False with a message in `error` when the command line is not usable. Parsed with
// getopt_long: `--seconds=5`, bundled short options and `--` work.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);
const char* RenderUsage();

// The kind of file that a name's extension asks for (case aside): .wav, .flac, .ogg, .raw.
// False for any other name.
bool OutputKindOf(const std::string& name, RenderOutputKind& kind);
// The extension of a kind, without the dot.
const char* OutputExtension(RenderOutputKind kind);

// Where each module goes: -o FILE for one module, -o FOLDER for any number (the names made
// there), -o - for one module to standard output, -o DEVICE (a character device such as
// /dev/null) for any number, written in turn, or without -o the names made in the current
// directory. False with a message when that cannot be: an unknown extension, several modules
// for one file, two modules for the same name.
bool PlanRenders(const RenderOptions& options, std::vector<RenderJob>& jobs, std::string& error);

// A list of channels from 1, such as 1,3-5, as bits (bit c for channel c + 1); false for a list
// that cannot be read or names a channel outside 1..32.
bool ParseChannelList(const char* text, uint32_t& channels);

// The stem of channel `channel` (from 1) of an output: NAME-01.wav for NAME.wav.
std::string StemName(const std::string& output, uint32_t channel);

// FILE's base name with its extension replaced by `extension`, in the current directory.
std::string DefaultOutputName(const std::string& input, const char* extension = "wav");
