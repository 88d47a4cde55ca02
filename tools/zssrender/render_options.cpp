#include "tools/zssrender/render_options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/printable.h"

static constexpr double MaxSeconds = 24.0 * 3600.0;
static constexpr uint32_t MinRate = 1000;
static constexpr uint32_t MaxRate = 65535;  // the device record keeps a 16-bit frequency
static constexpr uint32_t MaxVolume = 128;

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
           "                    unsigned; with -o - all other output goes to standard error.\n"
           "      --format KIND wav, flac, ogg or raw: the kind of the files named for the modules\n"
           "                    (default wav)\n"
           "  -s, --seconds N   render exactly N seconds (decimals allowed), looping the song as the\n"
           "                    player does; without it, render until a row already played comes\n"
           "                    round again, at most 10 minutes (rows a pattern loop plays again\n"
           "                    count as new; with --rules=ft2 a row counts as played again when\n"
           "                    it comes with the same loop counts, so a loop that never ends\n"
           "                    ends there)\n"
           "  -r, --rate HZ     mixing rate, 1000 to 65535 (default 44100)\n"
           "      --volume N    the system's global volume, 0 to 128 (default 128): a way down for\n"
           "                    songs that clip, with the mix itself unchanged\n"
           "  -m, --mono        one channel instead of two\n"
           "  -8, --8bit        8-bit unsigned samples instead of 16-bit signed\n"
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
           "  -h, --help        this text\n"
           "  -V, --version     the version\n"
           "\n"
           "Exit status: 0 when every module was rendered, 1 when one could not be loaded or\n"
           "written, 2 for a command line that cannot be used.\n";
}

static bool ParseNumber(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

namespace {
enum LongOnly { FormatOption = 256, VolumeOption, TraceOption, BenchOption, RulesOption };

const option LongOptions[] = {
    {"output", required_argument, nullptr, 'o'},  {"format", required_argument, nullptr, FormatOption},
    {"seconds", required_argument, nullptr, 's'}, {"rate", required_argument, nullptr, 'r'},
    {"volume", required_argument, nullptr, VolumeOption}, {"mono", no_argument, nullptr, 'm'},
    {"8bit", no_argument, nullptr, '8'},          {"trace", optional_argument, nullptr, TraceOption},
    {"bench", no_argument, nullptr, BenchOption}, {"rules", required_argument, nullptr, RulesOption},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0},
};
}  // namespace

// What a value of the option must be, for the message when it is missing or unusable.
static std::string ValueMessage(int option) {
    switch (option) {
        case 'o': return "-o needs a file name, a folder or -";
        case 's': return "--seconds needs a number of seconds above 0, at most 86400";
        case 'r': return "--rate needs a whole number of hertz from 1000 to 65535";
        case VolumeOption: return "--volume needs a whole number from 0 to 128";
        case FormatOption: return "--format needs wav, flac, ogg or raw";
        case RulesOption: return "--rules= takes system or ft2";
        case TraceOption: return "--trace= takes channels or voices";
        default: return "an option needs a value";
    }
}

// The option as the user wrote it, for a message about an unknown one: getopt_long has just
// stepped past it.
static std::string OptionText(char** argv, int index, int shortOption) {
    if (shortOption != 0) return std::string("-") + static_cast<char>(shortOption);
    std::string text = argv[index];
    std::size_t equals = text.find('=');
    return equals == std::string::npos ? text : text.substr(0, equals);
}

static bool TakeValue(int option, const char* value, RenderOptions& options) {
    double number = 0;
    switch (option) {
        case 'o':
            if (*value == '\0') return false;
            options.Output = value;
            return true;
        case FormatOption: {
            RenderOutputKind kind;
            if (!OutputKindOf(std::string(".") + value, kind)) return false;
            options.Format = OutputExtension(kind);
            return true;
        }
        case 's':
            if (!ParseNumber(value, number) || number <= 0 || number > MaxSeconds) return false;
            options.Microseconds = static_cast<uint64_t>(number * 1000000.0 + 0.5);
            return true;
        case 'r':
            if (!ParseNumber(value, number) || number < MinRate || number > MaxRate || number != std::floor(number))
                return false;
            options.Rate = static_cast<uint32_t>(number);
            return true;
        case VolumeOption:
            if (!ParseNumber(value, number) || number < 0 || number > MaxVolume || number != std::floor(number))
                return false;
            options.Volume = static_cast<uint32_t>(number);
            return true;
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
        const int c = getopt_long(argc, argv, ":o:s:r:m8hV", LongOptions, nullptr);
        if (c == -1) break;
        switch (c) {
            case 'm': options.Mono = true; break;
            case '8': options.EightBit = true; break;
            case 'h': options.Help = true; break;
            case 'V': options.Version = true; break;
            case TraceOption:
                if (optarg == nullptr || std::strcmp(optarg, "channels") == 0) options.Trace = RenderTrace::Channels;
                else if (std::strcmp(optarg, "voices") == 0) options.Trace = RenderTrace::Voices;
                else return error = ValueMessage(c), false;
                break;
            case BenchOption: options.Bench = true; break;
            case ':': return error = ValueMessage(optopt), false;
            case '?': return error = "unknown option " + ZSS_Printable(OptionText(argv, optind - 1, optopt)), false;
            default:
                if (!TakeValue(c, optarg, options)) return error = ValueMessage(c), false;
                break;
        }
    }
    for (int i = optind; i < argc; ++i) options.Inputs.push_back(argv[i]);
    if (options.Help || options.Version) return true;
    if (options.Inputs.empty()) return error = "no module file given", false;
    if (options.Microseconds != 0) {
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
const KindName KindNames[] = {{RenderOutputKind::Wav, "wav"},
                              {RenderOutputKind::Flac, "flac"},
                              {RenderOutputKind::Ogg, "ogg"},
                              {RenderOutputKind::Raw, "raw"}};
}  // namespace

bool OutputKindOf(const std::string& name, RenderOutputKind& kind) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const KindName& k : KindNames) {
        if (extension == k.Extension) {
            kind = k.Kind;
            return true;
        }
    }
    return false;
}

const char* OutputExtension(RenderOutputKind kind) {
    for (const KindName& k : KindNames)
        if (k.Kind == kind) return k.Extension;
    return "";
}

static bool IsFolder(const std::string& path) {
    struct stat info {};
    return (!path.empty() && path.back() == '/') || (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// /dev/null and the like: scripts time or check a render by writing it there.
static bool IsCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool PlanRenders(const RenderOptions& options, std::vector<RenderJob>& jobs, std::string& error) {
    jobs.clear();
    const std::string extension = options.Format.empty() ? "wav" : options.Format;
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
            if (!options.Format.empty() && job.Kind != made)
                return error = "--format " + extension + " does not match " + ZSS_Printable(job.Output), false;
        }
        for (const RenderJob& earlier : jobs)
            if (!job.Output.empty() && job.Kind != RenderOutputKind::Device && earlier.Output == job.Output)
                return error = ZSS_Printable(earlier.Input) + " and " + ZSS_Printable(input) + " would both be written to " +
                               ZSS_Printable(job.Output),
                       false;
        jobs.push_back(job);
    }
    return true;
}

std::string DefaultOutputName(const std::string& input, const char* extension) {
    std::string base = input;
    std::size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    if (base.empty() || base == "." || base == "..") base = "zssrender";
    return base + "." + extension;
}
