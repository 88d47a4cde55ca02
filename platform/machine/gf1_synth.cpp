#include "platform/machine/gf1_synth.h"

#include <algorithm>
#include <array>

namespace machine {

static constexpr uint32_t FractionBits = 9;
static constexpr uint32_t OnePoint = 1u << FractionBits;
static constexpr uint32_t AddressMask = (1u << (20 + FractionBits)) - 1;
static constexpr uint32_t ChunkFrames = 256;

// Linear gain of each 12-bit volume in 16.16: a 4-bit exponent over an 8-bit mantissa. 0xF00,
// where the driver puts volume 64, is unity, so the card is as loud as the software mixer.
static constexpr std::array<uint32_t, 4096> MakeGains() {
    std::array<uint32_t, 4096> gains{};
    for (uint32_t v = 0; v < 4096; ++v) gains[v] = ((256u + (v & 0xFF)) << (v >> 8)) >> 7;
    return gains;
}
static constexpr std::array<uint32_t, 4096> Gains = MakeGains();

// Frames between two steps of a ramp for the rate register's top two bits.
static constexpr uint16_t RampPeriods[4] = {1, 8, 64, 512};

static bool Playing(const Gf1Voice& v) { return (v.Control & (GF1_STOPPED | GF1_STOP)) == 0; }
static bool Ramping(const Gf1Voice& v) {
    return (v.VolumeControl & (GF1_STOPPED | GF1_STOP)) == 0;
}

void Gf1SynthReset(Gf1Synth& synth) {
    for (Gf1Voice& v : synth.Voices) {
        v = Gf1Voice{};
        v.Control = GF1_STOPPED | GF1_STOP;
        v.VolumeControl = GF1_STOPPED | GF1_STOP;
        v.Pan = 7;
        v.RampCountdown = 1;
    }
    synth.ActiveVoices = GF1_MIN_VOICES;
    synth.DacEnabled = false;
}

uint32_t Gf1SynthRate(const Gf1Synth& synth) { return GF1_CLOCK / synth.ActiveVoices; }

void Gf1SynthSetActiveVoices(Gf1Synth& synth, uint8_t value) {
    synth.ActiveVoices = std::max<uint32_t>((value & 0x1F) + 1u, GF1_MIN_VOICES);
}

static uint32_t WithHigh(uint32_t address, uint16_t value) {
    return ((uint32_t{value} & 0x1FFF) << 16 | (address & 0xFFFF)) & AddressMask;
}
static uint32_t WithLow(uint32_t address, uint16_t value) { return (address & 0xFFFF0000u) | value; }

void Gf1SynthWrite(Gf1Synth& synth, uint32_t voice, uint8_t reg, uint16_t value) {
    if (voice >= GF1_VOICES) return;
    Gf1Voice& v = synth.Voices[voice];
    const uint8_t byte = static_cast<uint8_t>(value);
    switch (reg) {
    case 0x00:
        // The stop request shows at once as stopped: the chip finishes no point after it.
        v.Control = (byte & GF1_STOP) ? static_cast<uint8_t>(byte | GF1_STOPPED) : byte;
        break;
    case 0x01: v.FrequencyControl = value; break;
    case 0x02: v.LoopStart = WithHigh(v.LoopStart, value); break;
    case 0x03: v.LoopStart = WithLow(v.LoopStart, value); break;
    case 0x04: v.LoopEnd = WithHigh(v.LoopEnd, value); break;
    case 0x05: v.LoopEnd = WithLow(v.LoopEnd, value); break;
    case 0x06: v.RampRate = byte; break;
    case 0x07: v.RampStart = byte; break;
    case 0x08: v.RampEnd = byte; break;
    case 0x09: v.Volume = static_cast<uint16_t>(value >> 4); break;
    case 0x0A: v.Current = WithHigh(v.Current, value); break;
    case 0x0B: v.Current = WithLow(v.Current, value); break;
    case 0x0C: v.Pan = byte & 0x0F; break;
    case 0x0D:
        v.VolumeControl = (byte & GF1_STOP) ? static_cast<uint8_t>(byte | GF1_STOPPED) : byte;
        v.RampCountdown = RampPeriods[v.RampRate >> 6];
        break;
    default: break;
    }
}

uint16_t Gf1SynthRead(const Gf1Synth& synth, uint32_t voice, uint8_t reg) {
    if (voice >= GF1_VOICES) return 0xFFFF;
    const Gf1Voice& v = synth.Voices[voice];
    switch (reg) {
    case 0x00: return v.Control;
    case 0x01: return v.FrequencyControl;
    case 0x02: return static_cast<uint16_t>(v.LoopStart >> 16);
    case 0x03: return static_cast<uint16_t>(v.LoopStart);
    case 0x04: return static_cast<uint16_t>(v.LoopEnd >> 16);
    case 0x05: return static_cast<uint16_t>(v.LoopEnd);
    case 0x06: return v.RampRate;
    case 0x07: return v.RampStart;
    case 0x08: return v.RampEnd;
    case 0x09: return static_cast<uint16_t>(v.Volume << 4);
    case 0x0A: return static_cast<uint16_t>(v.Current >> 16);
    case 0x0B: return static_cast<uint16_t>(v.Current);
    case 0x0C: return v.Pan;
    case 0x0D: return v.VolumeControl;
    default: return 0xFFFF;
    }
}

bool Gf1SynthAnyVoicePlaying(const Gf1Synth& synth) {
    for (uint32_t i = 0; i < synth.ActiveVoices; ++i)
        if (Playing(synth.Voices[i])) return true;
    return false;
}

// One step of the volume ramp. The loop and bidirectional bits of the volume control are not
// honoured, so every ramp ends by itself; an increment of 0 counts as 1 for the same reason.
static void StepRamp(Gf1Voice& v) {
    if (--v.RampCountdown != 0) return;
    v.RampCountdown = RampPeriods[v.RampRate >> 6];
    const int32_t increment = std::max(v.RampRate & 0x3F, 1);
    const int32_t low = int32_t{v.RampStart} << 4, high = int32_t{v.RampEnd} << 4;
    int32_t volume = v.Volume;
    if (v.VolumeControl & GF1_DECREASING) {
        volume -= increment;
        if (volume <= low) {
            volume = low;
            v.VolumeControl |= GF1_STOPPED;
        }
    } else {
        volume += increment;
        if (volume >= high) {
            volume = high;
            v.VolumeControl |= GF1_STOPPED;
        }
    }
    v.Volume = static_cast<uint16_t>(std::clamp(volume, 0, 4095));
}

static int32_t Point(const Gf1Synth& synth, uint32_t address) {
    return address < synth.DramSize ? static_cast<int8_t>(synth.Dram[address]) : 0;
}

// Moves the position on by one frame's step through the loop rules; false when the voice ran
// off the end of a sample without loop.
static bool Advance(Gf1Voice& v) {
    const int64_t step = v.FrequencyControl >> 1;  // bit 0 is below the 9-bit fraction
    const int64_t start = v.LoopStart;
    const int64_t end = int64_t{v.LoopEnd} + OnePoint;  // one past the last point
    const int64_t length = end - start;
    // The bidirectional bit loops by itself: drivers hand over a sample's loop kind as it is.
    const bool bidirectional = (v.Control & GF1_BIDIRECTIONAL) != 0;
    const bool loops = bidirectional || (v.Control & GF1_LOOP) != 0;
    int64_t pos = v.Current;
    if (v.Control & GF1_DECREASING) {
        pos -= step;
        if (pos < start) {
            if (!loops) {
                v.Current = static_cast<uint32_t>(start);
                return false;
            }
            if (length <= 0) {
                pos = start;
            } else if (bidirectional) {
                pos = std::min(start + (start - pos), end - 1);
                v.Control &= static_cast<uint8_t>(~GF1_DECREASING);
            } else {
                pos = end - 1 - (start - pos - 1) % length;
            }
        }
    } else {
        pos += step;
        if (pos >= end) {
            if (!loops) {
                v.Current = v.LoopEnd;
                return false;
            }
            if (length <= 0) {
                pos = start;
            } else if (bidirectional) {
                pos = std::max(end - 1 - (pos - end), start);
                v.Control |= GF1_DECREASING;
            } else {
                pos = start + (pos - end) % length;
            }
        }
    }
    v.Current = static_cast<uint32_t>(pos) & AddressMask;
    return true;
}

// Adds `count` frames of one voice to the stereo accumulator (or only advances it).
static void RenderVoice(Gf1Synth& synth, Gf1Voice& v, int64_t* mix, uint32_t count) {
    const int64_t first = v.Pan, second = 15 - v.Pan;
    for (uint32_t f = 0; f < count; ++f) {
        if (Ramping(v)) StepRamp(v);
        if (!Playing(v)) {
            if (!Ramping(v)) return;
            continue;
        }
        if (mix != nullptr) {
            const uint32_t point = v.Current >> FractionBits, fraction = v.Current & (OnePoint - 1);
            const int32_t s0 = Point(synth, point), s1 = Point(synth, point + 1);
            // Linear interpolation between neighbouring points, in 16-bit sample units.
            const int64_t s = (s0 * int32_t{OnePoint} + (s1 - s0) * static_cast<int32_t>(fraction)) >> 1;
            const int64_t weighted = s * Gains[v.Volume];
            mix[2 * f] += weighted * first;
            mix[2 * f + 1] += weighted * second;
        }
        if (!Advance(v)) v.Control |= GF1_STOPPED;
    }
}

void Gf1SynthRender(Gf1Synth& synth, int16_t* frames, uint32_t count) {
    int64_t mix[2 * ChunkFrames];
    while (count > 0) {
        const uint32_t n = std::min(count, ChunkFrames);
        int64_t* acc = frames != nullptr && synth.DacEnabled ? mix : nullptr;
        if (acc != nullptr) std::fill(acc, acc + 2 * n, 0);
        for (uint32_t i = 0; i < synth.ActiveVoices; ++i) RenderVoice(synth, synth.Voices[i], acc, n);
        if (frames != nullptr) {
            for (uint32_t i = 0; i < 2 * n; ++i) {
                const int64_t value = acc != nullptr ? acc[i] / (int64_t{65536} * 15) : 0;
                frames[i] = static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
            }
            frames += 2 * n;
        }
        count -= n;
    }
}

}  // namespace machine
