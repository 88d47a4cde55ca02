// Running the built ztrplay programs: fixtures on disk, transcripts and exit codes.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tools/xmwriter/xm_writer.h"

struct PlayerRun {
    std::string Output;  // standard output, or standard error when asked for
    int ExitCode = -1;
};

// Fast machine time, no sound; `input` is standard input, after whose end Esc is always waiting;
// `keys`, when given, is the key script that replaces it. A program that does not end is killed
// after a minute rather than hang the test.
inline PlayerRun RunPlayer(const char* program, std::vector<std::string> arguments, const std::string& input = "",
                           const std::string& keys = "", bool errors = false) {
    ChildCommand command;
    command.Arguments = {program};
    command.Arguments.insert(command.Arguments.end(), arguments.begin(), arguments.end());
    command.Settings = {"ZSS_CLOCK=fast", "ZSS_AUDIO=none"};
    if (!keys.empty()) command.Settings.push_back("ZSS_KEYS=" + keys);
    command.Input = input;
    const ProgramRun run = RunProgram(command);
    return {errors ? run.Err : run.Out, run.End.Code};
}

inline std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    return WriteBytes(testing::TempDir() + name + "_" + std::to_string(getpid()), bytes);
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
    XmInstrument lead = XmSquareInstrument(64, 64, 60);
    lead.Name = "Fixture Lead";
    song.Instruments = {lead};
    return song;
}
