// What the programs print, per build. A driver that joins a build's list changes that build's
// registration lines and its outcomes here, and nowhere else.
#pragma once
#include <string>
#include <vector>

enum class Build { Dos, Os2 };
enum class Scenario { NoArgument, WithModule, MissingFile };

using Lines = std::vector<std::string>;

// Between "Device Drivers Initialization..." and the empty line after the count line.
inline Lines RegistrationLines(Build build) {
    // Without ZSS_HARDWARE the OS/2 machine has no GF1 card; DART is always there.
    if (build == Build::Os2)
        return {"DEV_INIT: Device - OS/2 GF1/Interwave Based Device Driver 0.1.0",
                "DEV_INIT:        - GF1/INTERWAVE DETECTION FAILED!",
                "DEV_INIT: Device - OS/2 Warp Direct Audio (DART) Device Driver 0.0.2ALPHA",
                "ZSS_INIT: 1 Device Driver(s) Initialized"};
    // Without BLASTER and ULTRASND neither card answers.
    return {"DEV_INIT: Device - Gravis Ultrasound GF1 Based Wavetable Device Driver 0.6.6",
            "DEV_INIT:        - ULTRASOUND DETECTION FAILED!",
            "DEV_INIT: Device - Sound Blaster and compatible Device Driver 0.2.5",
            "DEV_INIT:        - SOUND BLASTER DETECTION FAILED!",
            "DEV_INIT: Device - No Sound Device Driver (Mixed mode) 0.8.5",
            "ZSS_INIT: 1 Device Driver(s) Initialized"};
}
inline bool HasDevice(Build) { return true; }
inline const char* DeviceName(Build build) { return build == Build::Dos ? "No Sound (Mixed mode)" : "DART Device Driver"; }

// The date, the time and the toolchain version are replaced before comparing (see the test).
inline Lines StartupLines(Build build) {
    Lines lines = {
        "",
        std::string("ZSS_INIT: Zentari Sound Server version 0.2.1 [<date>] for ") +
            (build == Build::Dos ? "DOS-GO32V2" : "OS/2-EMX"),
        "ZSS_INIT: Copyright (C) The Zentari developers. All rights reserved.",
        "ZSS_INIT: Compiled by : <builder> at <time>",
        "ZSS_INIT: <toolchain>",
        "",
        "ZSS_INIT: Device Drivers Initialization...",
    };
    for (const std::string& line : RegistrationLines(build)) lines.push_back(line);
    lines.insert(lines.end(), {"", "ZSS_INIT: Module Loaders Initialization...",
                               "LDR_INIT: FastTracker 2 .XM loader 1.1.11",
                               "LDR_INIT: 1 Module Loader(s) Initialized",
                               std::string("ZSS_INIT: System initialization ") +
                                   (HasDevice(build) ? "completted." : "FAILED!")});
    return lines;
}

struct Expected {
    Lines Output;
    int ExitCode;
};

// `samples` samples, all taken by the device.
inline Expected ExpectedRun(Build build, Scenario run, unsigned samples = 0) {
    if (run == Scenario::NoArgument) return {{"PLY_FAIL: No filename specified!", ""}, 0};
    Lines lines = StartupLines(build);
    if (!HasDevice(build)) {
        lines.push_back("ZSS_FAIL: Failed To Auto Select Device!");
        lines.push_back("PLY_FAIL: No devices available for playback!");
        return {lines, 1};
    }
    std::string device = DeviceName(build);
    lines.insert(lines.end(), {"ZSS_INIT: Selected Device - " + device, "", "PLY_LOAD: Loading module..."});
    if (run == Scenario::MissingFile) {
        lines.push_back("PLY_FAIL: Failed to load module!");
        return {lines, 1};
    }
    std::string progress = "ZSS_PLAY: ";
    for (unsigned i = 0; i < samples; ++i) progress += "\u25A0";  // the square of code page 437's 0xFE
    progress += " [" + std::to_string(samples) + "] - DONE";
    lines.insert(lines.end(), {"ZSS_PLAY: Initializing module player...",
                               "ZSS_PLAY: Loading samples to the player device...",
                               progress,
                               "PLY_PLAY: Starting playback...",
                               "DEV_INIT: Starting " + device + " output...",
                               "PLY_PLAY: Playing... (Press any key to exit)",
                               "PLY_PLAY: Stopping playback.",
                               "DEV_INIT: " + device + " output stopped.",
                               "PLY_DONE: Shutting down module player.",
                               "ZSS_PLAY: Clearing samples from the player device...",
                               progress,
                               "PLY_DONE: Freeing up module.",
                               "LDR_INIT: Deallocating module memory... DONE."});
    return {lines, 0};
}
