// zssplay on the emulated Gravis Ultrasound, end to end: the lines it shows, and its sound
// against zssrender's rendering of the same module and against the OS/2 build's GF1 driver,
// which plays on the same card through "ULTRA1$".
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_files.h"
#include "tests/support/wav_file.h"
#include "tools/xmwriter/xm_writer.h"

namespace {
std::string GusTestDirectory() { return TestDirectory("zss-gus-"); }

// Standard output of a run that must succeed.
std::string RunChecked(std::vector<std::string> arguments, std::vector<std::string> settings) {
    ChildCommand command;
    command.Arguments = std::move(arguments);
    command.Settings = std::move(settings);
    ProgramRun run = RunProgram(command);
    EXPECT_EQ(run.End.Code, 0) << command.Arguments[0] << ": " << run.Err;
    return run.Out;
}

// The two ways onto the card: the DOS build's own driver, found through ULTRASND, and the OS/2
// build's GF1/Interwave device over the card's kernel driver.
enum class Card { Dos, Os2 };

// The four notes end 3.4 s into the song; the key comes after them. `settings` may set
// ZSS_HARDWARE for another card size.
std::string Zssplay(Card card, std::vector<std::string> settings, const std::string& module) {
    // Of two settings of one variable the later holds: `settings` come after the card's own.
    settings.insert(settings.begin(), {"ZSS_CLOCK=fast", "ZSS_KEYS=4:esc",
                                       card == Card::Dos ? "ULTRASND=240,1,1,5,5" : "ZSS_HARDWARE=gus"});
    return RunChecked({card == Card::Dos ? ZSSPLAY_DOS : ZSSPLAY_OS2, module}, settings);
}

void Write(const XmSong& song, const std::string& path) { WriteBytes(path, XmWrite(song)); }

XmSample Square(uint32_t points) { return XmSquareLoop(points, 64, 90); }

// Four notes on one channel, each held for four rows and cut by a key off.
XmSong Tones() {
    XmSong song;
    song.Channels = 4;
    XmPattern p = XmEmptyPattern(40, 4);  // longer than the runs: no repeat
    const uint8_t notes[] = {49, 56, 61, 53};  // C-4, G-4, C-5, E-4
    for (unsigned i = 0; i < 4; ++i) {
        p.At(8 * i, 0) = XmCell{notes[i], 1, 0, 0, 0};
        p.At(8 * i + 4, 0) = XmCell{note::KeyOff, 0, 0, 0, 0};
    }
    song.Patterns.push_back(p);
    song.Orders = {0};
    XmInstrument instrument;
    instrument.Samples.push_back(Square(64));
    song.Instruments.push_back(instrument);
    return song;
}

struct Pcm {
    uint32_t Rate = 0;
    std::vector<int32_t> Mono;  // the two channels added
};

// A 16-bit stereo recording.
Pcm ReadWav(const std::string& path) {
    const WavFile wav = ReadWavFile(path);
    Pcm pcm;
    pcm.Rate = static_cast<uint32_t>(wav.Rate);
    for (size_t i = 0; i + 1 < wav.Points.size(); i += 2) pcm.Mono.push_back(wav.Points[i] + wav.Points[i + 1]);
    return pcm;
}

struct Note {
    double OnsetMs;
    double Hz;
    double Rms;  // of the two channels added, full scale 32768
};

// The first four stretches of sound separated by at least 30 ms of near silence; pitch from the zero crossings
// of each stretch's middle, level from its root mean square.
std::vector<Note> Notes(const Pcm& pcm) {
    std::vector<Note> notes;
    if (pcm.Rate < 500 || pcm.Mono.empty()) return notes;  // no recording
    const size_t window = pcm.Rate / 500;  // 2 ms
    size_t quiet = 1000, start = 0;
    bool sounding = false;
    auto finish = [&](size_t end) {
        const size_t from = start + (end - start) / 4, to = end - (end - start) / 4;
        uint32_t crossings = 0;
        double squares = 0;
        for (size_t i = from + 1; i < to; ++i) {
            if ((pcm.Mono[i - 1] < 0) != (pcm.Mono[i] < 0)) ++crossings;
            squares += double(pcm.Mono[i]) * pcm.Mono[i];
        }
        const double points = double(to - from);
        notes.push_back({1000.0 * static_cast<double>(start) / pcm.Rate, crossings / 2.0 * pcm.Rate / points,
                         std::sqrt(squares / points) / 32768});
    };
    for (size_t w = 0; w + window <= pcm.Mono.size(); w += window) {
        int32_t peak = 0;
        for (size_t i = w; i < w + window; ++i) peak = std::max(peak, std::abs(pcm.Mono[i]));
        if (peak > 2000) {
            if (!sounding && quiet >= 15) {
                start = w;
                sounding = true;
            }
            quiet = 0;
        } else if (++quiet == 15 && sounding) {
            finish(w - 14 * window);
            sounding = false;
        }
    }
    if (sounding) finish(pcm.Mono.size());
    return notes;
}

// zssplay on the card into a WAV file, and the notes of the recording.
struct CardRun {
    std::string Output;
    Pcm Recording;
    std::vector<Note> Notes;
};
CardRun PlayOnTheCard(Card card, std::vector<std::string> settings, const std::string& module, const std::string& dir) {
    CardRun run;
    std::remove((dir + "/gus.wav").c_str());
    settings.push_back("ZSS_AUDIO=" + dir + "/gus.wav");
    run.Output = Zssplay(card, settings, module);
    run.Recording = ReadWav(dir + "/gus.wav");
    run.Notes = Notes(run.Recording);
    return run;
}
}  // namespace

TEST(GusProgram, ZssplaySelectsTheCardAndPlaysTheSameNotesAsZssrender) {
    const std::string dir = GusTestDirectory();
    Write(Tones(), dir + "/tones.xm");
    const CardRun run = PlayOnTheCard(Card::Dos, {}, dir + "/tones.xm", dir);
    const std::string& out = run.Output;
    EXPECT_NE(out.find("DEV_INIT:        - Hardware Revision: Classic\n"
                       "DEV_INIT:        - Baseport: $0240 IRQ:5 DMA1:1 DMA2:1 DRAM:1024KB\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("ZSS_INIT: Selected Device - Gravis Ultrasound\n"), std::string::npos);
    EXPECT_NE(out.find("DEV_INIT: Starting Gravis Ultrasound output...\n"), std::string::npos);
    RunChecked({ZSSRENDER, "--seconds", "4", "-o", dir + "/ref.wav", dir + "/tones.xm"}, {});

    const Pcm ref = ReadWav(dir + "/ref.wav");
    EXPECT_EQ(run.Recording.Rate, 44100u);
    EXPECT_EQ(ref.Rate, 44100u);
    const std::vector<Note>& played = run.Notes;
    const std::vector<Note> wanted = Notes(ref);
    ASSERT_EQ(wanted.size(), 4u);
    ASSERT_EQ(played.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        SCOPED_TRACE(i);
        // The card is paced by the 140 Hz timer: a note lands at most one timer period late.
        EXPECT_NEAR(played[i].OnsetMs - played[0].OnsetMs, wanted[i].OnsetMs - wanted[0].OnsetMs, 8.0);
        EXPECT_NEAR(played[i].Hz, wanted[i].Hz, wanted[i].Hz * 0.01);
    }
}

TEST(GusProgram, ThirtyTwoChannelsPlayAt19293Hz) {
    const std::string dir = GusTestDirectory();
    XmSong song = Tones();
    song.Channels = 32;
    song.Patterns[0].Channels = 4;  // the writer fills the other channels with empty cells
    Write(song, dir + "/wide.xm");
    const CardRun run = PlayOnTheCard(Card::Dos, {}, dir + "/wide.xm", dir);
    EXPECT_EQ(run.Recording.Rate, 19293u);
    ASSERT_EQ(run.Notes.size(), 4u);
    EXPECT_NEAR(run.Notes[0].Hz, 8363.0 / 64, 2.0);
}

TEST(GusProgram, ASampleThatDoesNotFitTheCardIsMarked) {
    const std::string dir = GusTestDirectory();
    XmSong song = Tones();
    song.Instruments[0].Samples.push_back(Square(300000));
    Write(song, dir + "/big.xm");
    const std::string out = Zssplay(Card::Dos, {"ZSS_HARDWARE=gus=256", "ZSS_AUDIO=none"}, dir + "/big.xm");
    EXPECT_NE(out.find("DRAM:256KB\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ZSS_PLAY: \u25A0! [2] - DONE\n"), std::string::npos) << out;
}

// Full volume is one level on the card through either driver, and the software mixer's level.
TEST(GusProgram, BothCardDriversPlayAFullVolumeNoteAtOneLevel) {
    const std::string dir = GusTestDirectory();
    Write(Tones(), dir + "/tones.xm");
    const CardRun dos = PlayOnTheCard(Card::Dos, {}, dir + "/tones.xm", dir);
    const CardRun os2 = PlayOnTheCard(Card::Os2, {}, dir + "/tones.xm", dir);
    EXPECT_NE(os2.Output.find("ZSS_INIT: Selected Device - OS/2 GF1/Interwave Driver\n"), std::string::npos)
        << os2.Output;
    RunChecked({ZSSRENDER, "--seconds", "4", "-o", dir + "/ref.wav", dir + "/tones.xm"}, {});
    const std::vector<Note> mixed = Notes(ReadWav(dir + "/ref.wav"));
    ASSERT_EQ(mixed.size(), 4u);
    ASSERT_EQ(dos.Notes.size(), 4u);
    ASSERT_EQ(os2.Notes.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(os2.Notes[i].Rms, dos.Notes[i].Rms, dos.Notes[i].Rms * 0.02);
        // The card's copy has a zero first point, in the loop too, and the card interpolates across the
        // square's edges: a little quieter.
        EXPECT_NEAR(dos.Notes[i].Rms, mixed[i].Rms, mixed[i].Rms * 0.05);
    }
}

// A 256 KB card takes the first instrument's two samples and refuses the second instrument's, which
// would fit an empty card: a voice started on it must not play the memory at card address 0.
TEST(GusProgram, ASampleTheCardRefusedIsSilentThroughEitherDriver) {
    const std::string dir = GusTestDirectory();
    XmSong song = Tones();
    XmPattern& p = song.Patterns[0];
    p = XmEmptyPattern(40, 4);
    p.At(0, 0) = XmCell{61, 2, 0, 0, 0};  // C-5 on the refused sample
    p.At(4, 0) = XmCell{note::KeyOff, 0, 0, 0, 0};
    p.At(8, 0) = XmCell{49, 1, 0, 0, 0};  // C-4 on the first sample, which the card holds
    p.At(12, 0) = XmCell{note::KeyOff, 0, 0, 0, 0};
    song.Instruments[0].Samples.push_back(Square(200000));
    XmInstrument refused;
    refused.Samples.push_back(Square(100000));
    song.Instruments.push_back(refused);
    Write(song, dir + "/full.xm");
    for (Card card : {Card::Dos, Card::Os2}) {
        SCOPED_TRACE(card == Card::Dos ? "DOS" : "OS/2");
        const CardRun run = PlayOnTheCard(card, {"ZSS_HARDWARE=gus=256"}, dir + "/full.xm", dir);
        EXPECT_NE(run.Output.find("ZSS_PLAY: \u25A0\u25A0! [3] - DONE\n"), std::string::npos) << run.Output;
        ASSERT_FALSE(run.Notes.empty());
        for (const Note& n : run.Notes) EXPECT_NEAR(n.Hz, 8363.0 / 64, 2.0) << n.OnsetMs;
    }
}
