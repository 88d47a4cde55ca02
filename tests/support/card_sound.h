// Where an emulated card's sound goes in a test: into memory, every byte as the card delivered
// it, instead of a host sink.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/machine/soundblaster.h"

struct CardSound {
    ZSS_AudioFormat Format{};
    std::vector<uint8_t> Bytes;  // interleaved frames, stereo ones right channel first
    uint32_t Opens = 0;

    // The bytes as 16-bit points.
    std::vector<int16_t> Points16() const {
        std::vector<int16_t> points(Bytes.size() / 2);
        if (!points.empty()) std::memcpy(points.data(), Bytes.data(), 2 * points.size());
        return points;
    }
};

// The sink routines that record into `Sound`: each opening starts a fresh recording in the
// format it names.
template <CardSound& Sound>
inline const ZSS_CardAudioOps CardSoundOps = {
    [](const ZSS_AudioFormat& format) {
        Sound.Format = format;
        Sound.Bytes.clear();
        ++Sound.Opens;
        return reinterpret_cast<ZSS_AudioSink*>(&Sound);
    },
    [](ZSS_AudioSink*, const void* frames, uint32_t count) {
        const uint8_t* p = static_cast<const uint8_t*>(frames);
        Sound.Bytes.insert(Sound.Bytes.end(), p, p + std::size_t{count} * Sound.Format.Channels * (Sound.Format.Bits / 8));
        return true;
    },
    [](ZSS_AudioSink*) {},
};
