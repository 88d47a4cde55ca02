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
    p0.At(3, 0) = {XM_KEY_OFF, 0, 0, 0, 0};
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
