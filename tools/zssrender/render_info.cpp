/*
 * Loads a module, measures one pass of the song and prints what it finds on standard output. While
 * the loader and the measuring run, console lines go into a local string that is then dropped, and
 * the former capture target is put back before anything is printed. Names read from the module go
 * through ModuleText, which makes them printable.
 */
#include "tools/zssrender/render_info.h"

#include <cstdio>

#include "core/engine.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "platform/host/printable.h"
#include "render/song_time.h"

std::string ModuleText(const char* chars, std::size_t size) {
    // The cut at the NUL comes first, so blanks before it are trimmed too: "ab  " and a NUL give
    // "ab". A field without a NUL is read up to size.
    std::size_t n = 0;
    while (n < size && chars[n] != '\0') ++n;
    while (n > 0 && chars[n - 1] == ' ') --n;
    return ZSS_Printable(std::string(chars, n));
}

uint64_t PassFrames(const RenderOptions& options, ZSS_Module* module, uint64_t limit) {
    std::string lines;
    std::string* before = ZSS_ConsoleCapture(&lines);
    uint64_t frames = 0;
    if (!ZSS_SongPassFrames(module, options.Rules, options.Rate, limit, frames)) frames = 0;
    ZSS_ConsoleCapture(before);
    return frames;
}

bool PrintModuleInfo(const RenderOptions& options, const std::string& input) {
    ZSS_Module* module = nullptr;
    ZSS_Text name;
    name.Assign(input);
    std::string lines;
    std::string* before = ZSS_ConsoleCapture(&lines);
    // The length is tested first, so a name over 255 bytes is not passed to the loader at all.
    const bool loaded = input.size() <= 255 && ZSS_LoadModule(name, module);
    ZSS_ConsoleCapture(before);
    if (!loaded) {
        std::fprintf(stderr, "zssrender: cannot load %s: %s\n", ZSS_Printable(input).c_str(),
                     input.size() > 255 ? "the name is longer than 255 bytes"
                                        : ZSS_Printable(std::string(ZSS_Loaders().Failure.View())).c_str());
        return false;
    }
    const uint64_t limit = ZSS_SONG_MOST_SECONDS * options.Rate;
    const uint64_t frames = PassFrames(options, module, limit);
    // Whole milliseconds, rounded down: 66150 frames at 44100 Hz give 1500, printed as 0:01.500.
    const uint64_t millis = frames * 1000 / options.Rate;
    std::printf("%s\n", ZSS_Printable(input).c_str());
    std::printf("  name: %s\n", ModuleText(module->Name.Chars, module->Name.Length).c_str());
    std::printf("  tracker: %s\n", ModuleText(module->Tracker.Chars, module->Tracker.Length).c_str());
    std::printf("  format version: %x.%02x\n", module->Version >> 8, module->Version & 0xFFu);
    std::printf("  channels: %u\n", unsigned{module->ChannelCount});
    std::printf("  patterns: %u\n", unsigned{module->PatternCount});
    std::printf("  instruments: %u\n", unsigned{module->InstrumentCount});
    // An empty slot still prints its number, which keeps the list in step with the module's
    // instrument numbers.
    for (uint32_t i = 0; i < module->InstrumentCount && i < ZSS_MAX_INSTRUMENTS; ++i) {
        const ZSS_Instrument* instrument = module->Instruments[i];
        std::printf("    %3u %s\n", i + 1, instrument == nullptr ? "" : ModuleText(instrument->Name, 22).c_str());
    }
    std::printf("  song length: %u orders\n", unsigned{module->SongLength});
    std::printf("  duration: %llu:%02llu.%03llu%s\n", static_cast<unsigned long long>(millis / 60000),
                static_cast<unsigned long long>(millis / 1000 % 60), static_cast<unsigned long long>(millis % 1000),
                frames >= limit ? " (or more: no row came round again)" : "");
    ZSS_FreeModule(module);
    return true;
}
