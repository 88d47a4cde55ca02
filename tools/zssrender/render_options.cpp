#include "tools/zssrender/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/host/printable.h"

static constexpr double MaxSeconds = 24.0 * 3600.0;
static constexpr uint32_t MinRate = 1000;
static constexpr uint32_t MaxRate = 65535;  // the device record keeps a 16-bit frequency

const char* RenderUsage() {
    return "usage: zssrender [-o OUT.wav|-] [--seconds N] [--rate HZ] [--mono] [--8bit] [--trace]\n"
           "                 [--rules=system|ft2] FILE\n"
           "\n"
           "Renders an extended module (.XM) through the software mixer as fast as the machine allows.\n"
           "\n"
           "  -o OUT.wav   write a WAV file (default: FILE's base name with .wav, in the current directory);\n"
           "               a regular file, RF64 when the render is longer than a WAV file can count (4 GiB)\n"
           "  -o -         write raw interleaved PCM to standard output (16-bit signed little-endian, or\n"
           "               8-bit unsigned); all other output then goes to standard error\n"
           "  --seconds N  render exactly N seconds (decimals allowed), looping the song as the player\n"
           "               does; without it, render until a row already played comes round again, at\n"
           "               most 10 minutes\n"
           "  --rate HZ    mixing rate, 1000 to 65535 (default 44100)\n"
           "  --mono       one channel instead of two\n"
           "  --8bit       8-bit unsigned samples instead of 16-bit signed\n"
           "  --trace      one line per player tick on standard error:\n"
           "               tick=N ord=O pat=P row=R speed=S bpm=B, then per channel\n"
           "               |note,period,volume,panning (volume and panning as finally played)\n"
           "  --rules=R    the player's rules: system (its own, the default) or ft2 (FastTracker 2's\n"
           "               where the two differ)\n"
           "  -h, --help   this text\n";
}

static bool ParseNumber(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        double number = 0;
        if (arg == "-h" || arg == "--help") {
            options.Help = true;
        } else if (arg == "-o") {
            if (next == nullptr || *next == '\0') return error = "-o needs a file name or -", false;
            options.Output = next;
            ++i;
        } else if (arg == "--seconds") {
            if (!ParseNumber(next, number) || number <= 0 || number > MaxSeconds)
                return error = "--seconds needs a number of seconds above 0, at most 86400", false;
            options.Microseconds = static_cast<uint64_t>(number * 1000000.0 + 0.5);
            ++i;
        } else if (arg == "--rate") {
            if (!ParseNumber(next, number) || number < MinRate || number > MaxRate || number != std::floor(number))
                return error = "--rate needs a whole number of hertz from 1000 to 65535", false;
            options.Rate = static_cast<uint32_t>(number);
            ++i;
        } else if (arg == "--mono") {
            options.Mono = true;
        } else if (arg == "--8bit") {
            options.EightBit = true;
        } else if (arg == "--trace") {
            options.Trace = true;
        } else if (arg.rfind("--rules=", 0) == 0) {
            if (arg == "--rules=ft2")
                options.Rules = ZSS_Rules::Ft2;
            else if (arg == "--rules=system")
                options.Rules = ZSS_Rules::System;
            else
                return error = "--rules= takes system or ft2", false;
        } else if (arg == "--bench") {
            options.Bench = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return error = "unknown option " + ZSS_Printable(arg), false;
        } else if (options.Input.empty()) {
            options.Input = arg;
        } else {
            return error = "only one module file, please", false;
        }
    }
    if (options.Help) return true;
    if (options.Input.empty()) return error = "no module file given", false;
    if (options.Microseconds != 0) {
        options.Frames = (options.Microseconds * options.Rate + 500000) / 1000000;
        if (options.Frames == 0) options.Frames = 1;
    }
    if (options.Output.empty()) options.Output = DefaultOutputName(options.Input);
    return true;
}

std::string DefaultOutputName(const std::string& input) {
    std::string base = input;
    std::size_t slash = base.find_last_of('/');
    if (slash != std::string::npos) base.erase(0, slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    if (base.empty() || base == "." || base == "..") base = "zssrender";
    return base + ".wav";
}
