/*
 * Turns the command line into render options, and the options into a list of jobs, one per module,
 * each with its output and kind. ParseRenderOptions scans the arguments and hands options with a
 * required value to TakeValue; checks across options wait for the end of the scan, so options may
 * come in any order. PlanRenders comes after it, settles where each module's sound goes and
 * refuses two modules that would land in one file; it looks at the file system but writes nothing.
 * Both return false at the first problem, with the message in error.
 */
#include "tools/zssrender/render_options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/audio/audio_sink.h"
#include "platform/host/file_identity.h"
#include "platform/host/printable.h"

namespace fs = std::filesystem;

// A day is 86,400,000,000 microseconds; times the highest rate, 65535, that is about 5.7e15, so
// the frame computation in ParseRenderOptions stays well inside 64 bits.
static constexpr double MaxSeconds = 24.0 * 3600.0;
static constexpr uint32_t MinRate = 1000;
static constexpr uint32_t MaxRate = 65535;  // the device record keeps a 16-bit frequency
static constexpr uint32_t MaxVolume = 128;
static constexpr uint32_t MaxLoops = 1000;

// The limits are written out as text here and again in ValueMessage, so a change to the constants
// above has to be made in all these places.
const char* RenderUsage() {
    return "usage: zssrender [OPTION]... FILE...\n"
           "\n"
           "Renders extended modules (.XM) through the software mixer as fast as the machine allows,\n"
           "each to a file of its own.\n"
           "\n"
           "  -o, --output OUT  where the sound goes: a file whose extension names its kind (.wav,\n"
           "                    .flac, .ogg or .raw), - for raw PCM on standard output, or a folder\n"
           "                    that takes one file per module; without it, FILE's base name with\n"
           "                    the extension of --format, in the current directory. A WAV file is\n"
           "                    RF64 when the render is longer than a WAV file can count (4 GiB).\n"
           "                    Raw PCM is interleaved, 16-bit signed little-endian or 8-bit\n"
           "                    unsigned (or as --sample-format says); with -o - all other\n"
           "                    output goes to standard error.\n"
           "      --format KIND wav, flac, ogg or raw: the kind of the files named for the modules\n"
           "                    (default wav)\n"
           "  -s, --seconds N   render exactly N seconds (decimals allowed), looping the song as the\n"
           "                    player does; without it, render until a row already played comes\n"
           "                    round again, at most 10 minutes (rows a pattern loop plays again\n"
           "                    count as new; with --rules=ft2 a row counts as played again when\n"
           "                    it comes with the same loop counts, so a loop that never ends\n"
           "                    ends there)\n"
           "  -r, --rate HZ     mixing rate, 1000 to 65535 (default 44100)\n"
           "      --volume N    the system's global volume, 0 to 128 (default 128), as the players'\n"
           "                    + and - keys set it: it scales every voice's 0..64 volume in whole\n"
           "                    steps, so quiet passages lose accuracy; --gain is the level of the\n"
           "                    mix itself\n"
           "  -m, --mono        one channel instead of two\n"
           "  -8, --8bit        8-bit unsigned samples instead of 16-bit signed\n"
           "\n"
           "Quality (the defaults are the system's own mixer, byte for byte):\n"
           "      --interpolation=KIND how a voice's points are read between them: nearest (the\n"
           "                    default), linear, cubic (Catmull-Rom) or sinc (a windowed sinc of\n"
           "                    16 taps and more, whose cut-off follows a voice played faster than\n"
           "                    the output rate)\n"
           "      --ramping     volume ramping: starts, stops, cuts, sample ends and volume and\n"
           "                    panning changes reach their level over 1 to 1.5 ms, not in one frame\n"
           "      --stereo=PERCENT stereo separation, 0 (mono) to 200 (default 100)\n"
           "      --gain DB     the level of the mix, -60 to 60 dB, applied after the voices are\n"
           "                    summed in float (default 0)\n"
           "      --sample-format FMT s16 (the default), s24 or f32 (float, 1.0 the 16-bit full\n"
           "                    scale, never clipped): for .wav and .raw; .flac takes s16 and s24;\n"
           "                    not with -8 or .ogg\n"
           "      --normalize   render each module twice, the second time with the gain that puts\n"
           "                    its peak at -1 dBFS (not with --gain)\n"
           "      --trace[=WHAT] one line per player tick on standard error. WHAT is channels\n"
           "                    (the default): tick=N ord=O pat=P row=R speed=S bpm=B, then per\n"
           "                    channel |note,period,volume,panning (the channel's note and base\n"
           "                    period, the volume and panning as finally played); or voices:\n"
           "                    tick=N ord=O pat=P row=R speed=S bpm=B gvol=G frames=F pcm=H, F\n"
           "                    being the tick's frames and H a hash of its output, then per\n"
           "                    channel |instrument.sample,rate,period,volume,panning,position as\n"
           "                    the device plays them (| alone: the voice is silent)\n"
           "      --bench       render without writing anything and print the render loop's\n"
           "                    processor time: bench: frames=N cpu_seconds=S (on standard error\n"
           "                    with -o -)\n"
           "      --rules=R     the player's rules: system (its own, the default) or ft2\n"
           "                    (FastTracker 2's where the two differ)\n"
           "      --info        print each module's name, tracker, format version, channels,\n"
           "                    patterns, instruments with their names, song length and duration,\n"
           "                    and render nothing\n"
           "      --start N     start N seconds into the song (decimals allowed), as a render from\n"
           "                    its start reaches that time; --seconds counts from there\n"
           "      --loops N     without --seconds, render N passes of the song (default 1)\n"
           "      --mute LIST   leave out the channels of LIST (from 1, e.g. 1,3-5)\n"
           "      --solo LIST   play only the channels of LIST\n"
           "      --stems       one file per channel played, NAME-01.wav, NAME-02.wav, ... for\n"
           "                    NAME.wav, adding up to the mix\n"
           "  -f, --force       replace output files that exist (they are kept by default)\n"
           "  -q, --quiet       print errors alone\n"
           "  -h, --help        this text\n"
           "  -V, --version     the version\n"
           "\n"
           "On a terminal a progress line on standard error shows the module, the percent done,\n"
           "the time taken and the time left.\n"
           "\n"
           "Exit status: 0 when every module was rendered, 1 when one could not be loaded or\n"
           "written or its output file exists, 2 for a command line that cannot be used.\n";
}

// Accepts the text only if strtod uses all of it: "12x" stops at the x and is refused. errno
// catches values out of range, such as 1e999, and isfinite turns away "inf" and "nan", which
// strtod itself accepts. What passes may still be negative or fractional, so callers test their
// own range; value can be changed even when the result is false.
static bool ParseNumber(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

namespace {
// Codes for long options without a letter. They start at 256, above the character codes, so that
// one switch can hold them beside letters such as 'o' and 's'.
enum LongOnly {
    FormatOption = 256,
    VolumeOption,
    TraceOption,
    BenchOption,
    RulesOption,
    InterpolationOption,
    RampingOption,
    StereoOption,
    GainOption,
    SampleFormatOption,
    NormalizeOption,
    InfoOption,
    StartOption,
    LoopsOption,
    MuteOption,
    SoloOption,
    StemsOption,
};

// With a null flag field getopt_long returns the last field, so --output and -o arrive as the same
// code. A new option with a required value also needs a case in TakeValue and a message in
// ValueMessage. The row of zeros ends the table and has to stay last.
const option LongOptions[] = {
    {"output", required_argument, nullptr, 'o'},  {"format", required_argument, nullptr, FormatOption},
    {"seconds", required_argument, nullptr, 's'}, {"rate", required_argument, nullptr, 'r'},
    {"volume", required_argument, nullptr, VolumeOption}, {"mono", no_argument, nullptr, 'm'},
    {"8bit", no_argument, nullptr, '8'},          {"trace", optional_argument, nullptr, TraceOption},
    {"bench", no_argument, nullptr, BenchOption}, {"rules", required_argument, nullptr, RulesOption},
    {"interpolation", required_argument, nullptr, InterpolationOption},
    {"ramping", no_argument, nullptr, RampingOption},
    {"stereo", required_argument, nullptr, StereoOption},
    {"gain", required_argument, nullptr, GainOption},
    {"sample-format", required_argument, nullptr, SampleFormatOption},
    {"normalize", no_argument, nullptr, NormalizeOption},
    {"info", no_argument, nullptr, InfoOption},   {"start", required_argument, nullptr, StartOption},
    {"loops", required_argument, nullptr, LoopsOption}, {"mute", required_argument, nullptr, MuteOption},
    {"solo", required_argument, nullptr, SoloOption}, {"stems", no_argument, nullptr, StemsOption},
    {"force", no_argument, nullptr, 'f'},         {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0},
};
}  // namespace

// What a value of the option must be, for the message when it is missing or unusable.
static std::string ValueMessage(int option) {
    switch (option) {
        case 'o': return "-o needs a file name, a folder or -";
        case 's': return "--seconds needs a number of seconds from 0.000001 (a microsecond) to 86400";
        case 'r': return "--rate needs a whole number of hertz from 1000 to 65535";
        case VolumeOption: return "--volume needs a whole number from 0 to 128";
        case FormatOption: return "--format needs wav, flac, ogg or raw";
        case RulesOption: return "--rules= takes system or ft2";
        case TraceOption: return "--trace= takes channels or voices";
        case InterpolationOption: return "--interpolation takes nearest, linear, cubic or sinc";
        case StereoOption: return "--stereo needs a whole number of percent from 0 to 200";
        case GainOption: return "--gain needs a number of decibels from -60 to 60";
        case SampleFormatOption: return "--sample-format takes s16, s24 or f32";
        case StartOption: return "--start needs a number of seconds from 0 to 86400";
        case LoopsOption: return "--loops needs a whole number from 1 to 1000";
        case MuteOption: return "--mute needs channels from 1 to 32, such as 1,3-5";
        case SoloOption: return "--solo needs channels from 1 to 32, such as 1,3-5";
        default: return "an option needs a value";
    }
}

// The option as the user wrote it, for a message about an unknown one: getopt_long has just
// stepped past it.
static std::string OptionText(char** argv, int index, int shortOption) {
    // An unknown short option is named by its letter alone, as it may stand inside a group such as
    // -mx. An unknown long one leaves optopt at 0 and is taken from argv, cut at the equals sign:
    // --foo=3 is reported as --foo.
    if (shortOption != 0) return std::string("-") + static_cast<char>(shortOption);
    std::string text = argv[index];
    std::size_t equals = text.find('=');
    return equals == std::string::npos ? text : text.substr(0, equals);
}

// Checks one value and stores it; false makes ParseRenderOptions report ValueMessage for the same
// code. The options that come here are declared with required_argument, so value is not null and
// can go straight to strcmp. An option given twice keeps its last value, except for the channel
// lists, which add up.
static bool TakeValue(int option, const char* value, RenderOptions& options) {
    double number = 0;
    switch (option) {
        case 'o':
            // An empty name is refused because PlanRenders reads an empty Output as no -o at all.
            if (*value == '\0') return false;
            options.Output = value;
            return true;
        case FormatOption: {
            RenderOutputKind kind = RenderOutputKind::Wav;
            // The kind's name alone, not a file name that ends in one.
            if (std::strchr(value, '.') != nullptr || !OutputKindOf(std::string(".") + value, kind)) return false;
            // PlanRenders uses this text as a file extension, and takes a Format that is not empty
            // as the sign that --format was given.
            options.Format = OutputExtension(kind);
            return true;
        }
        case 's':
            if (!ParseNumber(value, number) || number <= 0 || number > MaxSeconds) return false;
            // Adding 0.5 before the cast rounds to the nearest microsecond: 1.5 becomes 1500000,
            // while 0.0000004 becomes 0 and is refused.
            options.Microseconds = static_cast<uint64_t>(number * 1000000.0 + 0.5);
            // Below half a microsecond it would read as no --seconds at all.
            return options.Microseconds > 0;
        case 'r':
            // Comparing with floor refuses 44100.5 but takes 44100.0 or 4.41e4, since the test is
            // on the number, not its spelling.
            if (!ParseNumber(value, number) || number < MinRate || number > MaxRate || number != std::floor(number))
                return false;
            options.Rate = static_cast<uint32_t>(number);
            return true;
        case VolumeOption:
            if (!ParseNumber(value, number) || number < 0 || number > MaxVolume || number != std::floor(number))
                return false;
            options.Volume = static_cast<uint32_t>(number);
            return true;
        case InterpolationOption: return ZSS_InterpolationNamed(value, options.Quality.Interpolation);
        case StereoOption:
            if (!ParseNumber(value, number) || number < 0 || number > ZSS_MAX_SEPARATION || number != std::floor(number))
                return false;
            options.Quality.Separation = static_cast<uint16_t>(number);
            return true;
        case GainOption:
            if (!ParseNumber(value, number) || number < -MaxGainDecibels || number > MaxGainDecibels) return false;
            options.GainDecibels = number;
            options.Quality.Gain = ZSS_GainFactor(number);
            return true;
        case SampleFormatOption:
            if (std::strcmp(value, "s16") == 0) options.SampleFormat = RenderSampleFormat::S16;
            else if (std::strcmp(value, "s24") == 0) options.SampleFormat = RenderSampleFormat::S24;
            else if (std::strcmp(value, "f32") == 0) options.SampleFormat = RenderSampleFormat::F32;
            else return false;
            options.SampleFormatGiven = true;
            return true;
        case StartOption:
            if (!ParseNumber(value, number) || number < 0 || number > MaxSeconds) return false;
            options.StartMicroseconds = static_cast<uint64_t>(number * 1000000.0 + 0.5);
            return true;
        case LoopsOption:
            if (!ParseNumber(value, number) || number < 1 || number > MaxLoops || number != std::floor(number))
                return false;
            options.Loops = static_cast<uint32_t>(number);
            return true;
        case MuteOption:
        case SoloOption: {
            uint32_t channels = 0;
            if (!ParseChannelList(value, channels)) return false;
            // Muted has one bit per channel, channel 1 lowest, and a list can only add to it.
            // --solo mutes the complement of its list, so --solo 1,2 --mute 2 leaves channel 1
            // alone sounding, and --solo 1 --solo 2 mutes every channel, as each list silences
            // what it leaves out.
            options.Muted |= option == MuteOption ? channels : ~channels;
            return true;
        }
        case RulesOption:
            if (std::strcmp(value, "ft2") == 0) options.Rules = ZSS_Rules::Ft2;
            else if (std::strcmp(value, "system") == 0) options.Rules = ZSS_Rules::System;
            else return false;
            return true;
        default: return false;
    }
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error) {
    opterr = 0;  // the messages are ours
    optind = 0;  // a fresh scan, however often this runs
    for (;;) {
        // The colon at the head of the short options makes getopt_long return ':' for a missing
        // value; without it that would come back as '?', like an unknown option, and get the wrong
        // message.
        const int c = getopt_long(argc, argv, ":o:s:r:m8fqhV", LongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'm': options.Mono = true; break;
            case '8': options.EightBit = true; break;
            case 'h': options.Help = true; break;
            case 'V': options.Version = true; break;
            case 'q': options.Quiet = true; break;
            case 'f': options.Force = true; break;
            case InfoOption: options.Info = true; break;
            case StemsOption: options.Stems = true; break;
            case TraceOption:
                // A bare --trace leaves optarg null and means channels. As the value is optional
                // it counts only after an equals sign: in --trace voices the second word is taken
                // as a module file.
                if (optarg == nullptr || std::strcmp(optarg, "channels") == 0) options.Trace = RenderTrace::Channels;
                else if (std::strcmp(optarg, "voices") == 0) options.Trace = RenderTrace::Voices;
                else return error = ValueMessage(c), false;
                break;
            case BenchOption: options.Bench = true; break;
            case RampingOption: options.Quality.Ramping = true; break;
            case NormalizeOption: options.Normalize = true; break;
            case ':': return error = ValueMessage(optopt), false;
            case '?': return error = "unknown option " + ZSS_Printable(OptionText(argv, optind - 1, optopt)), false;
            default:
                if (!TakeValue(c, optarg, options)) return error = ValueMessage(c), false;
                break;
        }
    }
    // getopt_long moves file names behind the options as it scans, so what is left from optind on
    // are the modules, even if options followed them on the command line.
    for (int i = optind; i < argc; ++i) options.Inputs.push_back(argv[i]);
    if (options.Help || options.Version) return true;
    if (options.Inputs.empty()) return error = "no module file given", false;
    // SampleFormatGiven is tested, not the format, because an explicit s16 looks the same as the
    // default.
    if (options.SampleFormatGiven && options.EightBit) return error = "-8 and --sample-format do not go together", false;
    if (options.Normalize && options.GainDecibels != 0)
        return error = "--normalize chooses the gain itself: leave --gain out", false;
    if (options.Stems && options.Output == "-") return error = "--stems writes files: -o - takes none", false;
    if (options.Microseconds != 0) {
        // Worked out after the scan because --rate may come after --seconds. Half a million is
        // added to round to the nearest frame: 1.5 seconds at 44100 Hz give 66150. One microsecond
        // at that rate gives (44100 + 500000) / 1000000 = 0, which the next line raises to 1, so
        // that a --seconds once given asks for at least one frame.
        options.Frames = (options.Microseconds * options.Rate + 500000) / 1000000;
        if (options.Frames == 0) options.Frames = 1;
    }
    return true;
}

namespace {
struct KindName {
    RenderOutputKind Kind;
    const char* Extension;
};
// StandardOutput, Device and Nowhere have no row here, so OutputExtension returns an empty string
// for them.
const KindName KindNames[] = {{RenderOutputKind::Wav, "wav"},
                              {RenderOutputKind::Flac, "flac"},
                              {RenderOutputKind::Ogg, "ogg"},
                              {RenderOutputKind::Raw, "raw"}};
}  // namespace

// Leaves kind as it was when the name does not tell one, so a caller's starting value survives a
// false.
bool OutputKindOf(const std::string& name, RenderOutputKind& kind) {
    // The same rule as ZSS_AUDIO's recordings.
    ZSS_AudioFileKind file = ZSS_AudioFileKind::Wav;
    if (!ZSS_AudioFileKindOf(name, file)) return false;
    switch (file) {
        case ZSS_AudioFileKind::Wav: kind = RenderOutputKind::Wav; break;
        case ZSS_AudioFileKind::Flac: kind = RenderOutputKind::Flac; break;
        case ZSS_AudioFileKind::Ogg: kind = RenderOutputKind::Ogg; break;
        case ZSS_AudioFileKind::Raw: kind = RenderOutputKind::Raw; break;
    }
    return true;
}

const char* OutputExtension(RenderOutputKind kind) {
    for (const KindName& k : KindNames)
        if (k.Kind == kind) return k.Extension;
    return "";
}

// Where writing `path` lands: its symbolic links followed (a bounded number), then its folders
// made canonical. The file need not be there yet.
static std::string LandingName(std::string path) {
    // Each turn follows one link; the first name that is not a link, or does not exist, ends the
    // walk. The bound is there for links that point at each other, which would otherwise go round
    // for ever.
    for (int links = 0; links < 40; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        // A relative target counts from the link's own folder, not the current one: out/a.wav
        // linked to b.wav lands at out/b.wav.
        path = target.is_absolute() ? target.string() : (fs::path(path).parent_path() / target).string();
    }
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists and tidies the rest, so out/a.wav
    // and out/../out/a.wav compare equal before the file is made. If it fails, the name is used as
    // it stands.
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// True when writing both names would write one file: the same file there now (device and
// inode, so a hard link too), or the same name where symbolic links land.
static bool SameOutput(const std::string& a, const std::string& b) {
    // The cheap text comparison comes first. An inode can only match for files that are there, so
    // the landing names are what catches two outputs still to be created.
    return a == b || ZSS_SameFile(a.c_str(), b.c_str()) || LandingName(a) == LandingName(b);
}

static bool IsFolder(const std::string& path) {
    struct stat info {};
    // A trailing slash is enough, even when nothing of that name exists. stat follows links, so a
    // link to a folder counts as one.
    return (!path.empty() && path.back() == '/') || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// /dev/null and the like: scripts time or check a render by writing it there.
static bool IsCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Ogg Vorbis has no sample format to choose, and FLAC no float samples.
static bool SampleFormatFits(const RenderOptions& options, RenderOutputKind kind, std::string& error) {
    // S16 fits every kind, so the tests below see only s24 and f32: .ogg refuses both, .flac takes
    // s24, and the other kinds take either.
    if (options.SampleFormat == RenderSampleFormat::S16) return true;
    if (kind == RenderOutputKind::Ogg) return error = "--sample-format does not apply to .ogg files", false;
    if (kind == RenderOutputKind::Flac && options.SampleFormat == RenderSampleFormat::F32)
        return error = "FLAC has no float samples: --sample-format f32 takes .wav or .raw", false;
    return true;
}

// The branches are in order of precedence: --bench beats -o, then come standard output, no -o, a
// character device, a folder and a plain file name. Several modules are refused where they would
// have to share standard output or one named file. jobs is complete only when the result is true.
bool PlanRenders(const RenderOptions& options, std::vector<RenderJob>& jobs, std::string& error) {
    jobs.clear();
    const std::string extension = options.Format.empty() ? "wav" : options.Format;
    // The kind for outputs that are named after their module. An output file named by -o brings
    // its own kind, which is compared with this one further down.
    RenderOutputKind made = RenderOutputKind::Wav;
    OutputKindOf("." + extension, made);
    const bool several = options.Inputs.size() > 1;
    for (const std::string& input : options.Inputs) {
        RenderJob job{input, "", made};
        if (options.Bench) {
            job.Kind = RenderOutputKind::Nowhere;
        } else if (options.Output == "-") {
            if (several) return error = "-o - takes a single module; -o FOLDER takes several", false;
            job.Kind = RenderOutputKind::StandardOutput;
        } else if (options.Output.empty()) {
            job.Output = DefaultOutputName(input, extension.c_str());
        } else if (IsCharacterDevice(options.Output)) {
            job.Output = options.Output;
            // Several modules are not refused here, and the Device kind exempts a job from the
            // clash test below, so all of them may go to /dev/null.
            job.Kind = RenderOutputKind::Device;
        } else if (IsFolder(options.Output)) {
            std::string folder = options.Output;
            if (folder.back() != '/') folder += '/';
            job.Output = folder + DefaultOutputName(input, extension.c_str());
        } else {
            if (several) return error = "-o names a folder when several modules are given", false;
            job.Output = options.Output;
            if (!OutputKindOf(job.Output, job.Kind))
                return error = "cannot tell the kind of " + ZSS_Printable(job.Output) +
                               " from its name: end it in .wav, .flac, .ogg or .raw, or give -o -",
                       false;
            // Only a --format that was given can disagree: -o a.flac alone is fine, while --format
            // ogg -o a.flac is refused.
            if (!options.Format.empty() && job.Kind != made)
                return error = "--format " + extension + " does not match " + ZSS_Printable(job.Output), false;
        }
        // This has to wait until the branches above have settled the kind.
        if (!SampleFormatFits(options, job.Kind, error)) return false;
        // Different modules can share a base name: without -o, a/song.xm and b/song.xm would both
        // become song.wav. Jobs without an output name are passed over.
        for (const RenderJob& earlier : jobs)
            if (!job.Output.empty() && job.Kind != RenderOutputKind::Device && !earlier.Output.empty() &&
                SameOutput(earlier.Output, job.Output))
                return error = ZSS_Printable(earlier.Input) + " and " + ZSS_Printable(input) + " would both be written to " +
                               ZSS_Printable(job.Output),
                       false;
        jobs.push_back(job);
    }
    return true;
}

// Drops the folders and swaps the last extension: songs/intro.xm gives intro.wav, and a.b.xm gives
// a.b.wav.
std::string DefaultOutputName(const std::string& input, const char* extension) {
    std::string base = input;
    std::size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    std::size_t dot = base.find_last_of('.');
    // A dot in first place is part of the name, so .xm becomes .xm.wav. The next line handles
    // inputs that leave no usable name: songs/ gives an empty base and .. is cut to a single dot,
    // and both end up as zssrender.wav.
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    if (base.empty() || base == "." || base == "..") base = "zssrender";
    return base + "." + extension;
}

// Reads numbers and ranges parted by commas into a mask with bit c - 1 for channel c: 1,3-5 sets
// bits 0, 2, 3 and 4, which is 0x1D. Blanks are not allowed. On false the mask may hold the
// channels read so far; TakeValue reads into a local variable, so they do not reach the options.
bool ParseChannelList(const char* text, uint32_t& channels) {
    channels = 0;
    const char* at = text;
    // Reads one number and leaves the position behind its last digit. The test for 32 sits inside
    // the loop, so a long row of digits stops early and cannot overflow; 0 is refused at the end,
    // while 07 counts as 7.
    auto number = [&at](uint32_t& value) {
        if (!std::isdigit(static_cast<unsigned char>(*at))) return false;
        value = 0;
        while (std::isdigit(static_cast<unsigned char>(*at))) {
            value = value * 10 + static_cast<uint32_t>(*at++ - '0');
            if (value > 32) return false;
        }
        return value >= 1;
    };
    for (;;) {
        uint32_t first = 0, last = 0;
        if (!number(first)) return false;
        last = first;
        if (*at == '-') {
            ++at;
            // A range that runs backwards, such as 5-3, is refused, not swapped.
            if (!number(last) || last < first) return false;
        }
        // Both ends lie within 1 to 32, so the shift is at most 31. A single number is a range of
        // one, and a channel named twice sets the same bit again.
        for (uint32_t c = first; c <= last; ++c) channels |= 1u << (c - 1);
        if (*at == '\0') return true;
        // After a comma the loop needs another number, so a list that ends in a comma is refused,
        // as is an empty one.
        if (*at++ != ',') return false;
    }
}

std::string StemName(const std::string& output, uint32_t channel) {
    const std::size_t slash = output.find_last_of('/');
    const std::size_t dot = output.find_last_of('.');
    // A dot counts only in the last part of the path and not directly behind the slash, so for
    // channel 3 v1.2/song becomes v1.2/song-03 and out/.raw becomes out/.raw-03, while song.wav
    // becomes song-03.wav.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string base = hasExtension ? output.substr(0, dot) : output;
    const std::string extension = hasExtension ? output.substr(dot) : "";
    char number[8];
    std::snprintf(number, sizeof number, "-%02u", channel);
    return base + number + extension;
}
