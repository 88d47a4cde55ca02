// The waveforms of vibrato and tremolo, chosen by the low two bits of their control nibble.
#include "player/effect_handlers.h"
#include "player/player.h"

// Tremolo's ramp turns over with the vibrato's position, not its own: FT2 does so, and songs
// written on it sound that way (FT2's replayer; openmpt-test_TremoloWaveforms, X in RESULTS.md).
uint8_t ZSS_WaveValue(uint8_t control, uint8_t position, uint8_t rampTurn) {
    switch (control & 3) {
        case 0:
            return ZSS_VibratoTable[position & 127];
        case 1: {
            uint8_t rise = static_cast<uint8_t>((position & 127) * 2);
            return rampTurn >= 128 ? static_cast<uint8_t>(255 - rise) : rise;
        }
        default:
            return 255;
    }
}
