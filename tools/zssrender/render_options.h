// zssrender's command line.
#pragma once
#include <cstdint>
#include <string>

#include "core/rules.h"

struct RenderOptions {
    std::string Input;
    std::string Output;     // "-" for raw PCM on standard output
    uint64_t Microseconds = 0;  // --seconds
    uint64_t Frames = 0;        // from --seconds; 0: until the song repeats, at most MaxDefaultSeconds
    uint32_t Rate = 44100;
    bool Mono = false;
    bool EightBit = false;
    bool Trace = false;
    ZSS_Rules Rules = ZSS_Rules::System;  // --rules=system|ft2
    bool Bench = false;  // --bench (not in the usage): render to nowhere, print the loop's CPU time
    bool Help = false;
};

constexpr uint32_t MaxDefaultSeconds = 600;

// False with a message in `error` when the command line is not usable.
bool ParseRenderOptions(int argc, char** argv, RenderOptions& options, std::string& error);
const char* RenderUsage();
// FILE's base name with its extension replaced by ".wav", in the current directory.
std::string DefaultOutputName(const std::string& input);
