// The players' recordings and settings end to end: a recording survives the signals that end a
// program, never replaces the module, stops with a message on a full disk; settings and files
// that cannot be used are reported at once instead of waiting for ever, with the user's control
// bytes escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/riff_header.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"
#include "tools/xmwriter/xm_writer.h"

namespace {

struct Player {
    const char* Name;
    const char* Path;
    std::vector<std::string> Settings;  // the card that records
};

const Player DosBlaster{"DOS zssplay, Sound Blaster 16", ZSSPLAY_DOS, {"BLASTER=A220 I5 D1 H5"}};
const Player DosGravis{"DOS zssplay, Gravis Ultrasound", ZSSPLAY_DOS, {"ULTRASND=240,1,1,5,5"}};
const Player Os2Dart{"OS/2 zssplay, DART", ZSSPLAY_OS2, {}};
const Player Os2Gravis{"OS/2 zssplay, GF1", ZSSPLAY_OS2, {"ZSS_HARDWARE=gus"}};
const Player DosFullBlaster{"DOS ztrplay, Sound Blaster 16", ZTRPLAY_DOS, {"BLASTER=A220 I5 D1 H5"}};
const Player Os2FullDart{"OS/2 ztrplay, DART", ZTRPLAY_OS2, {}};

struct Outcome {
    ChildEnd End;
    std::string Out, Err;
};

// A square wave on two channels from the first row on, looping.
std::string WriteSong(const std::string& dir) {
    XmSong song;
    song.Channels = 2;
    song.Orders = {0};
    XmPattern pattern = XmEmptyPattern(16, 2);
    pattern.At(0, 0) = XmCell{49, 1, 0, 0, 0};
    pattern.At(0, 1) = XmCell{61, 1, 0, 0, 0};
    song.Patterns = {pattern};
    song.Instruments = {XmSquareInstrument(64, 64, 60)};
    return WriteBytes(dir + "/song.xm", XmWrite(song));
}

// Fast machine time unless `settings` say otherwise.
ChildCommand Command(const std::string& dir, std::vector<std::string> arguments, std::vector<std::string> settings) {
    ChildCommand command;
    command.Arguments = std::move(arguments);
    command.Settings = std::move(settings);
    bool clock = false;
    for (const std::string& s : command.Settings) clock = clock || s.rfind("ZSS_CLOCK=", 0) == 0;
    if (!clock) command.Settings.push_back("ZSS_CLOCK=fast");
    command.Directory = dir;
    command.OutPath = dir + "/stdout";
    command.ErrPath = dir + "/stderr";
    return command;
}

Outcome Finish(const ChildCommand& command, ChildEnd end) { return {end, ReadFile(command.OutPath), ReadFile(command.ErrPath)}; }

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The frame count that sox reads from the header, -1 when it cannot read the file.
long long SoxFrames(const std::string& path) {
    FILE* pipe = popen(("soxi -s '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return -1;
    long long frames = -1;
    if (std::fscanf(pipe, "%lld", &frames) != 1) frames = -1;
    return pclose(pipe) == 0 ? frames : -1;
}

// Waits until the file holds at least `bytes`.
bool WaitForBytes(const std::string& path, uint64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) >= bytes) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Killed by any of the signals that end a program from outside, a player in real time leaves a
// WAV file that readers take, counting what it holds to within a tenth of a second.
TEST(Recording, EverySignalLeavesAReadableWav) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (const Player& player : {DosBlaster, Os2Dart}) {
        for (int sig : signals) {
            SCOPED_TRACE(std::string(player.Name) + ", " + strsignal(sig));
            std::string dir = TestDirectory("zss-recording-");
            std::string song = WriteSong(dir), wav = dir + "/take.wav";
            ChildCommand command = Command(dir, {player.Path, song},
                                  With({"ZSS_CLOCK=real", "ZSS_AUDIO=" + wav, "ZSS_KEYS=60:esc"}, player.Settings));
            pid_t pid = StartChild(command);
            // A third of a second of 16-bit stereo at 44.1 kHz, well into the recording.
            bool recording = WaitForBytes(wav, 64 * 1024);
            kill(pid, sig);
            Outcome run = Finish(command, WaitChild(pid));
            ASSERT_TRUE(recording) << run.Err;
            // A handler of the program's own may end it by exiting instead; either way it ends.
            EXPECT_TRUE(run.End.Signal == sig || run.End.Exited) << run.Err;

            const WavFile file = ReadWavFile(wav);
            ASSERT_TRUE(file.Opened);
            ASSERT_EQ(file.Channels, 2);
            RiffHeader header = ReadRiffHeader(wav);
            ASSERT_TRUE(header.Valid);
            const uint64_t held = (header.FileSize - header.DataOffset) / 4, counted = header.DataSize / 4;
            EXPECT_EQ(static_cast<uint64_t>(file.Frames), counted);
            EXPECT_EQ(SoxFrames(wav), static_cast<long long>(counted));
            EXPECT_LE(counted, held);
            EXPECT_LE(held - counted, static_cast<uint64_t>(file.Rate) / 10)
                << "the header counts " << counted << " of " << held << " frames";
            bool sounds = false;
            for (short p : file.Points) sounds = sounds || p != 0;
            EXPECT_TRUE(sounds);
        }
    }
}

// ZSS_AUDIO naming the module through a link plays silently and leaves the module as it was.
TEST(Recording, NeverOverwritesTheModule) {
    for (const Player& player : {DosBlaster, Os2Dart, DosFullBlaster, Os2FullDart}) {
        for (const char* link : {"symlink.wav", "hardlink.wav"}) {
            SCOPED_TRACE(std::string(player.Name) + ", " + link);
            std::string dir = TestDirectory("zss-recording-");
            std::string song = WriteSong(dir), before = ReadFile(song), wav = dir + "/" + link;
            if (std::string(link) == "symlink.wav") std::filesystem::create_symlink(song, wav);
            else std::filesystem::create_hard_link(song, wav);
            ChildCommand command =
                Command(dir, {player.Path, song}, With({"ZSS_AUDIO=" + wav, "ZSS_KEYS=1:esc"}, player.Settings));
            Outcome run = Finish(command, RunChild(command));
            EXPECT_EQ(run.End.Code, 0) << run.Err;
            EXPECT_EQ(ReadFile(song), before) << "the module was overwritten";
            EXPECT_EQ(Occurrences(run.Err, "ZSS_AUDIO: cannot write " + wav + ": it would overwrite " + song +
                                               "; playing silently.\n"),
                      1)
                << run.Err;
        }
    }
}

// What used to wait for ever: a key script of blanks alone (no key can come), and a recording or
// render into a FIFO that no one reads. Each is reported, and the run ends at once.
TEST(Settings, NothingWaitsForEver) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;  // SONG and FIFO stand for the fixture's files
        std::vector<std::string> Settings;
        int Code;
        std::string Message;  // FIFO stands for the FIFO's path
    };
    const std::string blanks = "ZSS_KEYS: cannot read \" \"; pressing Esc instead\n";
    const std::string fifoRefused = "ZSS_AUDIO: cannot write FIFO: not a regular file; playing silently.\n";
    const Case cases[] = {
        {"zssplay DOS, blank keys", {ZSSPLAY_DOS, "SONG"}, {"ZSS_KEYS= "}, 0, blanks},
        {"zssplay OS/2, blank keys", {ZSSPLAY_OS2, "SONG"}, {"ZSS_KEYS=\t \n"},
         0, "ZSS_KEYS: cannot read \"\\t \\n\"; pressing Esc instead\n"},
        {"ztrplay DOS, blank keys", {ZTRPLAY_DOS, "SONG"}, {"ZSS_KEYS= "}, 0, blanks},
        {"ztrplay OS/2, blank keys", {ZTRPLAY_OS2, "SONG"}, {"ZSS_KEYS= "}, 0, blanks},
        {"zssplay OS/2, FIFO", {ZSSPLAY_OS2, "SONG"}, {"ZSS_AUDIO=FIFO", "ZSS_KEYS=1:esc"}, 0, fifoRefused},
        {"ztrplay DOS, FIFO", {ZTRPLAY_DOS, "SONG"}, {"BLASTER=A220 I5 D1 H5", "ZSS_AUDIO=FIFO", "ZSS_KEYS=1:esc"},
         0, fifoRefused},
        {"zssrender, FIFO", {ZSSRENDER, "-o", "FIFO", "SONG"}, {}, 1,
         "zssrender: cannot write FIFO: not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string dir = TestDirectory("zss-settings-");
        std::string song = WriteSong(dir), fifo = dir + "/fifo.wav";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto fill = [&](std::string s) {
            for (auto [name, value] : {std::pair<std::string, std::string>{"SONG", song}, {"FIFO", fifo}})
                for (std::size_t at; (at = s.find(name)) != std::string::npos;) s.replace(at, name.size(), value);
            return s;
        };
        std::vector<std::string> arguments, settings;
        for (const std::string& a : c.Arguments) arguments.push_back(fill(a));
        for (const std::string& s : c.Settings) settings.push_back(fill(s));
        ChildCommand command = Command(dir, arguments, settings);
        Outcome run = Finish(command, RunChild(command, 30));
        ASSERT_FALSE(run.End.Hung) << "still waiting after 30 s";
        EXPECT_EQ(run.End.Code, c.Code) << run.Err;
        EXPECT_EQ(Occurrences(run.Err, fill(c.Message)), 1) << run.Err;
    }
}

// A setting that cannot be used is said once, in one short line however long it is, and the
// program goes on with what it says it uses.
TEST(Settings, AnUnusableSettingIsSaidOnceInShort) {
    struct Case {
        const char* Name;
        const char* Program;
        std::vector<std::string> Settings;
        std::string Message;  // the start of the one line on standard error
    };
    const std::string unknownClock = "ZSS_CLOCK: unknown setting slow; using real.\n";
    const std::string longHardware = "sb16," + std::string(100000, 'x');
    const Case cases[] = {
        {"zssplay DOS, ZSS_CLOCK", ZSSPLAY_DOS, {"ZSS_CLOCK=slow"}, unknownClock},
        {"zssplay OS/2, ZSS_CLOCK", ZSSPLAY_OS2, {"ZSS_CLOCK=slow"}, unknownClock},
        {"ztrplay DOS, ZSS_CLOCK", ZTRPLAY_DOS, {"ZSS_CLOCK=slow"}, unknownClock},
        {"zssplay DOS, a long ZSS_HARDWARE", ZSSPLAY_DOS, {"ZSS_HARDWARE=" + longHardware},
         "ZSS_HARDWARE: cannot use \"sb16,xxx"},
        {"zssplay OS/2, a long ZSS_HARDWARE", ZSSPLAY_OS2, {"ZSS_HARDWARE=" + longHardware},
         "ZSS_HARDWARE: cannot use \"sb16,xxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string dir = TestDirectory("zss-settings-");
        std::string song = WriteSong(dir);
        ChildCommand command = Command(dir, {c.Program, song}, With({"ZSS_AUDIO=none", "ZSS_KEYS=0.2:esc"}, c.Settings));
        Outcome run = Finish(command, RunChild(command, 30));
        EXPECT_EQ(run.End.Code, 0) << run.Err;
        std::string line = run.Err;
        // ztrplay without a terminal says so on a line of its own.
        const std::size_t screenNotice = line.find("ztrplay: no full screen");
        if (screenNotice != std::string::npos) line.erase(screenNotice, line.find('\n', screenNotice) + 1 - screenNotice);
        EXPECT_EQ(line.rfind(c.Message, 0), 0u) << line.substr(0, 300);
        EXPECT_EQ(Occurrences(line, "\n"), 1) << line.substr(0, 300);
        EXPECT_LT(line.size(), 200u);
    }
}

// Asked to record with no card to record from, the DOS build says so once, and which settings
// name a card; nothing is written.
TEST(Recording, TheNoSoundDeviceSaysItRecordsNothing) {
    for (const char* program : {ZSSPLAY_DOS, ZTRPLAY_DOS}) {
        SCOPED_TRACE(program);
        std::string dir = TestDirectory("zss-recording-");
        std::string song = WriteSong(dir), wav = dir + "/take.wav";
        ChildCommand command = Command(dir, {program, song}, {"ZSS_AUDIO=" + wav, "ZSS_KEYS=1:esc"});
        Outcome run = Finish(command, RunChild(command));
        EXPECT_EQ(run.End.Code, 0) << run.Err;
        EXPECT_EQ(Occurrences(run.Err, "ZSS_AUDIO: no card plays, and the no-sound device records nothing, so " + wav +
                                           " is not written; BLASTER or ULTRASND names a card.\n"),
                  1)
            << run.Err;
        EXPECT_FALSE(std::filesystem::exists(wav));
    }
}

// A write that fails (past a file-size limit here, set as `ulimit -f` sets it, as on a full disk)
// is said once; the player plays on to its end, and what was recorded before is a whole WAV file.
TEST(Recording, AFailedWriteIsReportedOnceAndPlayingGoesOn) {
    for (const Player& player : {DosBlaster, DosGravis, Os2Dart, Os2Gravis, DosFullBlaster, Os2FullDart}) {
        SCOPED_TRACE(player.Name);
        std::string dir = TestDirectory("zss-recording-");
        std::string song = WriteSong(dir), wav = dir + "/take.wav";
        ChildCommand command = Command(dir, {player.Path, song}, With({"ZSS_AUDIO=" + wav, "ZSS_KEYS=5:esc"}, player.Settings));
        command.FileSizeLimit = 64 * 1024;
        Outcome run = Finish(command, RunChild(command));
        EXPECT_EQ(run.End.Code, 0) << run.Err;
        const std::string failed = "ZSS_AUDIO: writing " + wav + " failed: File too large; recording stopped.\n";
        if (player.Path == std::string(ZSSPLAY_DOS) || player.Path == std::string(ZSSPLAY_OS2)) {
            EXPECT_EQ(run.Err, failed);
            EXPECT_NE(run.Out.find("PLY_DONE: Freeing up module."), std::string::npos) << run.Out;
        } else {
            EXPECT_EQ(Occurrences(run.Err, failed), 1) << run.Err;
        }
        const WavFile file = ReadWavFile(wav);
        ASSERT_TRUE(file.Opened);
        RiffHeader header = ReadRiffHeader(wav);
        EXPECT_EQ(header.DataOffset + header.DataSize, header.FileSize);
        EXPECT_GT(file.Frames, 0);
    }
}

// The user's bytes in messages about settings and file names never reach the terminal as
// control bytes.
TEST(Settings, MessagesShowControlBytesEscaped) {
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<std::string> Settings;
        std::string Message;  // DIR stands for the test's folder
    };
    const Case cases[] = {
        {"ZSS_KEYS", {ZSSPLAY_OS2, "song.xm"}, {"ZSS_KEYS=1:\x1b[31m"},
         "ZSS_KEYS: cannot read \"1:\\x1b[31m\"; pressing Esc instead\n"},
        {"ZSS_HARDWARE", {ZSSPLAY_DOS, "song.xm"}, {"ZSS_HARDWARE=sb16,\x1b]0;owned\x07", "ZSS_KEYS=0:esc"},
         "ZSS_HARDWARE: cannot use \"sb16,\\x1b]0;owned\\x07\" (at \"\\x1b]0;owned\\x07\"); using \"sb16,gus\".\n"},
        {"ZSS_AUDIO", {ZSSPLAY_OS2, "song.xm"}, {"ZSS_AUDIO=DIR/\x1b[2J/take.wav", "ZSS_KEYS=0:esc"},
         "ZSS_AUDIO: cannot write DIR/\\x1b[2J/take.wav: No such file or directory; playing silently.\n"},
        {"zssrender module", {ZSSRENDER, "\x1b[2J\n.xm"}, {}, "zssrender: cannot load \\x1b[2J\\n.xm: cannot open the file: No such file or directory\n"},
        {"zssrender output", {ZSSRENDER, "-o", "\x1b[1A/x.wav", "song.xm"}, {},
         "zssrender: cannot write \\x1b[1A/x.wav: No such file or directory\n"},
        {"zssrender option", {ZSSRENDER, "--\x9b" "2J", "song.xm"}, {}, "zssrender: unknown option --\\x9b2J\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string dir = TestDirectory("zss-settings-");
        WriteSong(dir);
        std::vector<std::string> settings;
        for (std::string s : c.Settings) {
            if (std::size_t at = s.find("DIR"); at != std::string::npos) s.replace(at, 3, dir);
            settings.push_back(s);
        }
        std::string message = c.Message;
        if (std::size_t at = message.find("DIR"); at != std::string::npos) message.replace(at, 3, dir);
        ChildCommand command = Command(dir, c.Arguments, settings);
        Outcome run = Finish(command, RunChild(command, 30));
        EXPECT_EQ(Occurrences(run.Err, message), 1) << run.Err;
        for (char ch : run.Err + run.Out) {
            const unsigned char b = static_cast<unsigned char>(ch);
            ASSERT_FALSE((b < 0x20 && b != '\n' && b != '\r') || b == 0x7F || b == 0x9B)
                << "control byte " << static_cast<int>(b) << " in " << testing::PrintToString(run.Err);
        }
    }
}

}  // namespace
