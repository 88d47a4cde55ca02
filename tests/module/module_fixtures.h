// Shared helpers of the module tests: a registered loader list with captured output, and a
// small song that has one of everything.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/loader.h"
#include "platform/console/console.h"
#include "tools/xmwriter/xm_writer.h"

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZSS_ConsoleCapture(&Output);
        ZSS_RegisterLoaders();
        Output.clear();
    }
    void TearDown() override {
        if (Module) {
            Module->UseFlags = 0;
            ZSS_FreeModule(Module);
        }
        ZSS_ConsoleCapture(nullptr);
    }
    bool Load(const std::vector<uint8_t>& image) {
        return ZSS_LoadModuleFromMemory(image.data(), image.size(), Module);
    }
    std::string Output;
    ZSS_Module* Module = nullptr;
};

// Two channels, two patterns, two instruments (an 8-bit looping one and a 16-bit one with two
// samples), envelopes on the first.
inline XmSong SmallSong() {
    XmSong song;
    song.Name = "small song";
    song.Channels = 2;
    song.Orders = {0, 1, 0};
    XmPattern p0 = XmEmptyPattern(4, 2);
    p0.At(0, 0) = {49, 1, 0x40, 0x0C, 0x20};
    p0.At(1, 1) = {50, 2, 0, 0, 0};
    p0.At(3, 0) = {note::KeyOff, 0, 0, 0, 0};
    song.Patterns = {p0, XmEmptyPattern(8, 2)};

    XmInstrument a;
    a.Name = "lead";
    a.VolumeEnvelope.Points = {{0, 64}, {10, 32}, {20, 0}};
    a.VolumeEnvelope.Flags = 1 | 2;
    a.VolumeEnvelope.SustainPoint = 1;
    a.PanningEnvelope.Points = {{0, 32}, {5, 40}};
    a.PanningEnvelope.Flags = 1;
    a.VibratoType = 1;
    a.VibratoSweep = 2;
    a.VibratoDepth = 3;
    a.VibratoRate = 4;
    a.Fadeout = 256;
    XmSample s;
    s.Name = "square";
    s.Values = {0, 10, 20, -30, 40, 50, -60, 70};
    s.Loop = XmLoop::Forward;
    s.LoopStart = 2;
    s.LoopLength = 4;
    a.Samples = {s};

    XmInstrument b;
    b.Name = "bass";
    for (int n = 48; n < 96; ++n) b.KeyMap[n] = 1;
    XmSample low;
    low.Sixteen = true;
    low.Values = {1000, -1000, 2000, -2000};
    XmSample high = low;
    high.Loop = XmLoop::PingPong;
    high.LoopStart = 0;
    high.LoopLength = 8;
    b.Samples = {low, high};
    song.Instruments = {a, b};
    return song;
}

// An instrument of `count` samples told apart by their points (sample k holds k + 1 and -k - 1)
// and names; the key map gives note n sample (n - 1) % count.
inline XmInstrument ManySamples(unsigned count) {
    XmInstrument ins;
    ins.Name = "many";
    for (unsigned k = 0; k < count; ++k) {
        XmSample s;
        s.Name = "sample " + std::to_string(k);
        s.Values = {int32_t(k + 1), -int32_t(k + 1), int32_t(k + 1), -int32_t(k + 1)};
        s.Loop = XmLoop::Forward;
        s.LoopLength = 4;
        s.RelativeNote = static_cast<int8_t>(k % 5);
        ins.Samples.push_back(s);
    }
    for (unsigned n = 0; n < 96; ++n) ins.KeyMap[n] = static_cast<uint8_t>(n % count);
    return ins;
}

// The small song in the given format version, with what each layout stores differently: patterns
// of 1 and 256 rows (the ends of the one-byte row count), an instrument of more than 16 samples
// and samples stored as ADPCM, among them an odd length and one after the other.
inline XmSong EveryFormSong(uint16_t version) {
    XmSong song = SmallSong();
    song.Version = version;
    XmPattern one = XmEmptyPattern(1, 2);
    one.At(0, 1) = {61, 3, 0, 0, 0};
    song.Patterns.push_back(one);
    song.Patterns.push_back(XmEmptyPattern(256, 2));
    song.Orders = {0, 2, 1, 3};
    XmInstrument many = ManySamples(17);
    for (unsigned k : {3u, 4u, 16u}) many.Samples[k].Adpcm = true;
    many.Samples[4].Values = {5, 9, -20, 100, 101};
    song.Instruments.push_back(many);
    return song;
}