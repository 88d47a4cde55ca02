#include "mixer/stereo_turn.h"

#include <cstring>
#include <utility>

// The cards and the mixer put the right channel first in a stereo frame: their weight for the
// first sample grows with the panning, and panning 255 is hard right in the module format. Hosts
// (ALSA, WAV) want the left channel first, so stereo frames are turned round on the way out.
void ZSS_AudioTurnStereo(void* frames, uint32_t frameCount, uint16_t bits) {
    uint8_t* bytes = static_cast<uint8_t*>(frames);
    // Chunks of eight frames through a local array, so that the compiler turns them as vectors.
    constexpr uint32_t kChunk = 8;
    uint32_t f = 0;
    if (bits == 32) {
        for (; f < frameCount; ++f) {
            uint32_t pair[2];
            std::memcpy(pair, bytes + 8 * size_t{f}, sizeof pair);
            std::swap(pair[0], pair[1]);
            std::memcpy(bytes + 8 * size_t{f}, pair, sizeof pair);
        }
    } else if (bits == 24) {
        for (; f < frameCount; ++f)
            for (size_t k = 0; k < 3; ++k) std::swap(bytes[6 * size_t{f} + k], bytes[6 * size_t{f} + 3 + k]);
    } else if (bits == 16) {
        for (; f + kChunk <= frameCount; f += kChunk) {
            uint32_t chunk[kChunk];
            std::memcpy(chunk, bytes + 4 * size_t{f}, sizeof chunk);
            for (uint32_t& frame : chunk) frame = (frame >> 16) | (frame << 16);
            std::memcpy(bytes + 4 * size_t{f}, chunk, sizeof chunk);
        }
        for (; f < frameCount; ++f) {
            std::swap(bytes[4 * size_t{f}], bytes[4 * size_t{f} + 2]);
            std::swap(bytes[4 * size_t{f} + 1], bytes[4 * size_t{f} + 3]);
        }
    } else {
        for (; f + kChunk <= frameCount; f += kChunk) {
            uint16_t chunk[kChunk];
            std::memcpy(chunk, bytes + 2 * size_t{f}, sizeof chunk);
            for (uint16_t& frame : chunk) frame = static_cast<uint16_t>((frame >> 8) | (frame << 8));
            std::memcpy(bytes + 2 * size_t{f}, chunk, sizeof chunk);
        }
        for (; f < frameCount; ++f) std::swap(bytes[2 * size_t{f}], bytes[2 * size_t{f} + 1]);
    }
}
