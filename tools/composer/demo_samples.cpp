// Synthesized instruments of the demo song. The noise comes from a fixed generator, so the song
// is the same each time it is composed.
#include <cmath>
#include <cstdint>
#include <utility>

#include "tools/composer/demo_song.h"
#include "tools/composer/demo_samples.h"

namespace {

// Deterministic noise in -1..1.
struct Noise {
    // The snare and the hat each start their own generator from this seed, so the order in which
    // the instruments are built changes nothing.
    uint32_t State = 0x1234567u;
    double Next() {
        // Unsigned arithmetic wraps at 32 bits by definition, which the generator relies on.
        State = State * 1664525u + 1013904223u;
        // Reading the state as signed and dividing by 2^31 gives -1 up to just below 1.
        return static_cast<double>(static_cast<int32_t>(State)) / 2147483648.0;
    }
};

constexpr double Pi = 3.14159265358979323846;
constexpr double DrumRate = 16726.0;  // drums play at C-4 with RelativeNote +12

// Rounds and limits to a signed range with one more step below zero: limit 127 allows -128..127.
int32_t Clamp(double v, int32_t limit) {
    long r = std::lround(v);
    if (r > limit) return limit;
    if (r < -limit - 1) return -limit - 1;
    return static_cast<int32_t>(r);
}

// Sustain and loop arguments are indexes into the points, not ticks, and have an effect only if
// the flags turn them on.
XmEnvelope Envelope(std::initializer_list<XmEnvelopePoint> points, uint8_t flags, uint8_t sustain = 0,
                    uint8_t loopStart = 0, uint8_t loopEnd = 0) {
    XmEnvelope e;
    e.Points = points;
    e.Flags = flags;
    e.SustainPoint = sustain;
    e.LoopStartPoint = loopStart;
    e.LoopEndPoint = loopEnd;
    return e;
}

constexpr uint8_t On = 1, Sustain = 2, Loop = 4;

XmInstrument OneSample(const char* name, XmSample sample) {
    XmInstrument ins;
    ins.Name = name;
    ins.Samples.push_back(std::move(sample));
    return ins;
}

}  // namespace

XmInstrument DemoKick() {
    XmSample s;
    s.Name = "sine sweep";
    double phase = 0;
    for (int i = 0; i < 5000; ++i) {
        double t = i / DrumRate;
        // Summing the phase keeps the wave continuous while the pitch falls from 158 Hz towards 48
        // Hz.
        phase += 2 * Pi * (48 + 110 * std::exp(-t * 28)) / DrumRate;
        s.Values.push_back(Clamp(127 * std::sin(phase) * std::exp(-t * 7), 127));
    }
    s.Volume = 64;
    s.RelativeNote = 12;
    return OneSample("Kick", s);
}

XmInstrument DemoSnare() {
    XmSample s;
    s.Name = "noise and tone";
    Noise noise;
    for (int i = 0; i < 4200; ++i) {
        double t = i / DrumRate;
        // Noise and tone together can reach 1.25, which times 120 is 150, so Clamp has to flatten
        // the loudest peaks.
        double v = 0.75 * noise.Next() * std::exp(-t * 13) + 0.5 * std::sin(2 * Pi * 185 * t) * std::exp(-t * 24);
        s.Values.push_back(Clamp(120 * v, 127));
    }
    s.Volume = 52;
    s.RelativeNote = 12;
    s.Panning = 120;
    return OneSample("Snare", s);
}

XmInstrument DemoHat() {
    XmSample s;
    s.Name = "bright noise";
    Noise noise;
    double previous = 0;
    for (int i = 0; i < 1400; ++i) {
        double t = i / DrumRate;
        double n = noise.Next();
        // The difference of neighbouring noise values weakens the low frequencies; halving it
        // brings the range back to -1..1.
        s.Values.push_back(Clamp(90 * (n - previous) * 0.5 * std::exp(-t * 45), 127));
        previous = n;
    }
    s.Volume = 36;
    s.RelativeNote = 12;
    s.Panning = 168;
    return OneSample("Hat", s);
}

// 16-bit soft saw, one cycle of 32 points: C-4 sounds at C-4.
XmInstrument DemoBass() {
    XmSample s;
    s.Name = "soft saw";
    s.Sixteen = true;
    for (int i = 0; i < 32; ++i) {
        double x = 2 * Pi * i / 32;
        double v = std::sin(x) + std::sin(2 * x) / 2 + std::sin(3 * x) / 3 + std::sin(4 * x) / 5;
        // The partials add up to less than 2.04, so the peak stays below 28,600 and is never
        // clipped.
        s.Values.push_back(Clamp(14000 * v, 32767));
    }
    s.Loop = XmLoop::Forward;
    s.LoopStart = 0;
    // Loop lengths are in bytes: 32 points of two bytes.
    s.LoopLength = 64;
    s.Volume = 56;
    s.RelativeNote = -12;
    XmInstrument ins = OneSample("Bass", s);
    // Point 2 holds the volume at 42 from tick 24 until the key is released.
    ins.VolumeEnvelope = Envelope({{0, 64}, {4, 50}, {24, 42}, {64, 34}}, On | Sustain, 2);
    ins.Fadeout = 0x400;
    return ins;
}

// 8-bit ramp with a ping-pong loop over 16 points: a triangle of 32 points per cycle.
XmInstrument DemoLead() {
    XmSample s;
    s.Name = "ping-pong triangle";
    // Points 2 to 17 rise from -105 to 92 and form the loop; the two on either side continue the
    // ramp, with the first clamped from -131 to -128.
    for (int i = 0; i < 20; ++i) s.Values.push_back(Clamp(-105 + 210.0 * (i - 2) / 16, 127));
    s.Loop = XmLoop::PingPong;
    s.LoopStart = 2;
    s.LoopLength = 16;
    s.Volume = 46;
    s.Panning = 140;
    XmInstrument ins = OneSample("Lead", s);
    // The attack plays once, then points 2 to 4 repeat, ticks 8 to 24. Both ends are 50, so the
    // loop has no jump in volume.
    ins.VolumeEnvelope = Envelope({{0, 0}, {2, 64}, {8, 50}, {16, 58}, {24, 50}}, On | Loop, 0, 2, 4);
    ins.PanningEnvelope = Envelope({{0, 26}, {24, 38}, {48, 26}}, On | Loop, 0, 0, 2);
    ins.VibratoType = 0;
    ins.VibratoSweep = 24;
    ins.VibratoDepth = 4;
    ins.VibratoRate = 8;
    ins.Fadeout = 0x300;
    return ins;
}

// 8-bit pulse of 32 points with a plucked envelope.
XmInstrument DemoPluck() {
    XmSample s;
    s.Name = "pulse";
    // Ten points at 64 and 22 at -30 sum to -20, so the wave is nearly centred on zero.
    for (int i = 0; i < 32; ++i) s.Values.push_back(i < 10 ? 64 : -30);
    s.Loop = XmLoop::Forward;
    s.LoopStart = 0;
    s.LoopLength = 32;
    s.Volume = 40;
    s.Panning = 96;
    XmInstrument ins = OneSample("Pluck", s);
    // Without sustain the envelope runs to zero at tick 40, so the note dies away even if no
    // key-off comes.
    ins.VolumeEnvelope = Envelope({{0, 64}, {5, 34}, {18, 12}, {40, 0}}, On);
    ins.Fadeout = 0x800;
    return ins;
}

// 16-bit organ-like pad: 64 points holding two cycles, slow attack, wandering panning.
XmInstrument DemoPad() {
    XmSample s;
    s.Name = "soft organ";
    s.Sixteen = true;
    for (int i = 0; i < 64; ++i) {
        // The factor 2 fits two whole cycles into the 64 points, so the loop closes without a
        // click.
        double x = 2 * Pi * 2 * i / 64;
        double v = 0.6 * std::sin(x) + 0.25 * std::sin(2 * x) + 0.12 * std::sin(3 * x);
        s.Values.push_back(Clamp(24000 * v, 32767));
    }
    s.Loop = XmLoop::Forward;
    s.LoopStart = 0;
    s.LoopLength = 128;
    s.Volume = 34;
    XmInstrument ins = OneSample("Pad", s);
    ins.VolumeEnvelope = Envelope({{0, 0}, {30, 50}, {60, 42}}, On | Sustain, 2);
    // The loop spans all three points and swings the panning between 14 and 50 around the centre,
    // 32.
    ins.PanningEnvelope = Envelope({{0, 14}, {64, 50}, {128, 14}}, On | Loop, 0, 0, 2);
    ins.Fadeout = 0x180;
    return ins;
}
