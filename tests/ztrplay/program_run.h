// Running the built ztrplay programs: fixtures on disk, transcripts and exit codes.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/xmwriter/xm_writer.h"

struct ProgramRun {
    std::string Output;
    int ExitCode = -1;
};

// Fast machine time, no sound; `input` is standard input, after whose end Esc is always waiting;
// `keys`, when given, is the key script that replaces it. A program that does not end is stopped
// after a minute (exit code 124) rather than hang the test.
inline ProgramRun RunProgram(const char* program, const std::string& arguments, const std::string& input = "",
                             const std::string& keys = "") {
    std::string inputPath = testing::TempDir() + "ztrplay_input_" + std::to_string(getpid());
    std::ofstream(inputPath, std::ios::binary) << input;
    std::string keySetting = keys.empty() ? "-u ZSS_KEYS" : "ZSS_KEYS='" + keys + "'";
    std::string command = "timeout -k 5 60 env " + keySetting + " ZSS_CLOCK=fast ZSS_AUDIO=none '" + program +
                          "' " + arguments + " <'" + inputPath + "'";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Output.append(buffer, n);
        int status = pclose(pipe);
        run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::remove(inputPath.c_str());
    return run;
}

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = testing::TempDir() + name + "_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A short song that sounds: one looping sample, a note on every channel, two orders.
inline XmSong SoundingSong(uint16_t channels) {
    XmSong song;
    song.Name = "Fixture Song";
    song.Channels = channels;
    song.Orders = {0, 0};
    XmPattern pattern = XmEmptyPattern(16, channels);
    for (unsigned ch = 0; ch < channels; ++ch) pattern.At(0, ch) = XmCell{49, 1, 0, 0, 0};
    song.Patterns = {pattern};
    XmInstrument lead;
    lead.Name = "Fixture Lead";
    XmSample sample;
    for (int i = 0; i < 64; ++i) sample.Values.push_back(i < 32 ? 60 : -60);
    sample.Loop = XmLoop::Forward;
    sample.LoopLength = 64;
    lead.Samples = {sample};
    song.Instruments = {lead};
    return song;
}
