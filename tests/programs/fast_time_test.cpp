// Fast machine time is exact: the same zssplay command records the same bytes on every run, on
// every device of both builds, and a key at T seconds ends the recording after T seconds of music.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"
#include "tools/xmwriter/xm_writer.h"

namespace {
constexpr double KeySeconds = 3.0;
constexpr int Runs = 4;

// A note every half second on two channels, so that every block of the recording has sound.
XmSong Melody() {
    XmSong song;
    song.Channels = 2;
    XmPattern p = XmEmptyPattern(64, 2);
    for (unsigned row = 0; row < 64; row += 4) {
        p.At(row, 0) = XmCell{static_cast<uint8_t>(49 + row % 12), 1, 0, 0, 0};
        p.At(row + 2, 1) = XmCell{static_cast<uint8_t>(37 + row % 7), 1, 0, 0, 0};
    }
    song.Patterns.push_back(p);
    song.Orders = {0};
    song.Instruments.push_back(XmSquareInstrument(256, 32, 70));
    return song;
}

struct Device {
    const char* Name;
    const char* Program;
    std::vector<std::string> Settings;
    double BlockSeconds;  // how far the recording's end may be from the key
};

const Device Devices[] = {
    {"SB 2.0", ZSSPLAY_DOS, {"BLASTER=A220 I5 D1 H5", "ZSS_HARDWARE=sb20"}, 0.05},
    {"SB Pro", ZSSPLAY_DOS, {"BLASTER=A220 I5 D1 H5", "ZSS_HARDWARE=sbpro"}, 0.05},
    {"SB16", ZSSPLAY_DOS, {"BLASTER=A220 I5 D1 H5", "ZSS_HARDWARE=sb16"}, 0.05},
    {"Gravis", ZSSPLAY_DOS, {"ULTRASND=240,1,1,5,5"}, 0.05},
    {"DART", ZSSPLAY_OS2, {}, 0.14},
    {"OS/2 GF1", ZSSPLAY_OS2, {"ZSS_HARDWARE=gus"}, 0.05},
};

// The transcript, standard error with standard output.
std::string Zssplay(const Device& d, const std::string& module, const std::string& out, double key = KeySeconds) {
    ChildCommand command;
    command.Arguments = {d.Program, module};
    command.Settings = {"ZSS_CLOCK=fast", "ZSS_KEYS=" + std::to_string(key) + ":esc", "ZSS_AUDIO=" + out};
    command.Settings.insert(command.Settings.end(), d.Settings.begin(), d.Settings.end());
    command.ErrorsWithOutput = true;
    ProgramRun run = RunProgram(command);
    EXPECT_EQ(run.End.Code, 0) << run.Out;
    return run.Out;
}

double Seconds(const std::string& path) { return ReadWavFile(path).Seconds(); }

// Silent for `silentRows` rows (0.12 s each), then a note; no note at all when `silentRows` is
// the pattern's length.
XmSong LateNote(uint16_t silentRows) {
    XmSong song;
    song.Channels = 2;
    XmPattern p = XmEmptyPattern(64, 2);
    if (silentRows < 64) p.At(silentRows, 0) = XmCell{49, 1, 0, 0, 0};
    song.Patterns.push_back(p);
    song.Orders = {0};
    song.Instruments.push_back(XmSquareInstrument(256, 32, 70));
    return song;
}
}  // namespace

// A recording starts with the card's output, not with its first note: every device records the
// same length of a run, silence and all, and one without a note records its silence too.
TEST(FastTime, EveryDeviceRecordsFromTheStartOfItsOutput) {
    constexpr double Key = 5.0;
    const std::string dir = TestDirectory("zss-fast-");
    struct Song {
        const char* Name;
        uint16_t SilentRows;
    };
    for (const Song& song : {Song{"first note at 1.92 s", 16}, Song{"no note", 64}}) {
        const std::string module = dir + "/late.xm";
        WriteBytes(module, XmWrite(LateNote(song.SilentRows)));
        for (const Device& d : Devices) {
            SCOPED_TRACE(std::string(d.Name) + ", " + song.Name);
            const std::string wav = dir + "/late.wav";
            std::remove(wav.c_str());
            Zssplay(d, module, wav, Key);
            const WavFile file = ReadWavFile(wav);
            ASSERT_TRUE(file.Opened) << "no recording";
            EXPECT_NEAR(file.Seconds(), Key, d.BlockSeconds);
            bool sounds = false;
            for (short point : file.Points) sounds = sounds || point != 0;
            EXPECT_EQ(sounds, song.SilentRows < 64);
        }
    }
}

TEST(FastTime, EveryDeviceRecordsTheSameBytesOnEveryRunAndStopsAtTheKey) {
    const std::string dir = TestDirectory("zss-fast-");
    const std::string module = dir + "/melody.xm";
    WriteBytes(module, XmWrite(Melody()));
    for (const Device& d : Devices) {
        SCOPED_TRACE(d.Name);
        const std::string first = dir + "/first.wav";
        const std::string transcript = Zssplay(d, module, first);
        const std::string bytes = ReadFile(first);
        ASSERT_GT(bytes.size(), 44u) << transcript;
        const double seconds = Seconds(first);
        EXPECT_NEAR(seconds, KeySeconds, d.BlockSeconds);
        for (int i = 1; i < Runs; ++i) {
            const std::string again = dir + "/again.wav";
            EXPECT_EQ(Zssplay(d, module, again), transcript);
            EXPECT_TRUE(ReadFile(again) == bytes) << "run " << i << ": " << Seconds(again) << " s against " << seconds;
        }
    }
}

// More channels than the system mixes: the song plays silence, and fast time stays fast however
// little is scheduled (an hour of machine time, where the wall clock's pace would take an hour).
TEST(FastTime, ASilentSongOfTooManyChannelsStillRunsAnHourAtOnce) {
    const std::string dir = TestDirectory("zss-fast-");
    XmSong song = Melody();
    song.Channels = 36;
    const std::string module = dir + "/wide.xm";
    WriteBytes(module, XmWrite(song));
    for (const char* program : {ZSSPLAY_DOS, ZSSPLAY_OS2}) {
        SCOPED_TRACE(program);
        ChildCommand command;
        command.Arguments = {program, module};
        command.Settings = {"ZSS_CLOCK=fast", "ZSS_KEYS=3600:esc", "ZSS_AUDIO=none"};
        command.ErrorsWithOutput = true;
        ProgramRun run = RunProgram(command, 300);
        EXPECT_EQ(run.End.Code, 0) << run.Out;
    }
}

// Without a card there is no recording: the transcript is the whole of what can differ.
TEST(FastTime, TheNoSoundDeviceGivesTheSameTranscriptOnEveryRun) {
    const Device none{"none", ZSSPLAY_DOS, {}, 0};
    const std::string transcript = Zssplay(none, ZSS_DEMO_XM, "none");
    EXPECT_NE(transcript.find("No Sound"), std::string::npos) << transcript;
    for (int i = 1; i < Runs; ++i) EXPECT_EQ(Zssplay(none, ZSS_DEMO_XM, "none"), transcript);
}
