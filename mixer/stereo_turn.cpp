#include "mixer/stereo_turn.h"

#include <cstring>
#include <utility>

// The cards and the mixer put the right channel first in a stereo frame: their weight for the
// first sample grows with the panning, and panning 255 is hard right in the module format. Hosts
// (ALSA, WAV) want the left channel first, so stereo frames are turned round on the way out.
// Plain loops over the frames, each one read, turned and written back: the compiler makes
// vectors of them for any instruction set, where chunks through a local array went through the stack.
void ZSS_AudioTurnStereo(void* frames, uint32_t frameCount, uint16_t bits) {
    uint8_t* bytes = static_cast<uint8_t*>(frames);
    if (bits == 32) {
        for (uint32_t f = 0; f < frameCount; ++f) {
            uint64_t frame;
            std::memcpy(&frame, bytes + 8 * size_t{f}, sizeof frame);
            frame = (frame >> 32) | (frame << 32);
            std::memcpy(bytes + 8 * size_t{f}, &frame, sizeof frame);
        }
    } else if (bits == 24) {
        for (uint32_t f = 0; f < frameCount; ++f)
            for (size_t k = 0; k < 3; ++k) std::swap(bytes[6 * size_t{f} + k], bytes[6 * size_t{f} + 3 + k]);
    } else if (bits == 16) {
        for (uint32_t f = 0; f < frameCount; ++f) {
            uint32_t frame;
            std::memcpy(&frame, bytes + 4 * size_t{f}, sizeof frame);
            frame = (frame >> 16) | (frame << 16);
            std::memcpy(bytes + 4 * size_t{f}, &frame, sizeof frame);
        }
    } else {
        for (uint32_t f = 0; f < frameCount; ++f) {
            uint16_t frame;
            std::memcpy(&frame, bytes + 2 * size_t{f}, sizeof frame);
            frame = static_cast<uint16_t>((frame >> 8) | (frame << 8));
            std::memcpy(bytes + 2 * size_t{f}, &frame, sizeof frame);
        }
    }
}
