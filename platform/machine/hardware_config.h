// The cards plugged into the emulated machine, as ZSS_HARDWARE names them: `sb20`, `sbpro`,
// `sb16` or `dsp=M.mm` for a Sound Blaster, `gus`, `gus=KB` or `gus=KB/REV` for a Gravis
// Ultrasound, `none` for neither, comma-separated.
#pragma once
#include <cstdint>

namespace machine {

struct HardwareConfig {
    bool SoundBlaster;
    uint8_t DspMajor;
    uint8_t DspMinor;
    bool Gus;
    uint32_t GusDramKb;    // 256..1024
    uint8_t GusRevision;   // the board revision byte
};

// What each build's machine has when ZSS_HARDWARE is not set.
constexpr const char* DOS_DEFAULT_HARDWARE = "sb16,gus";
constexpr const char* OS2_DEFAULT_HARDWARE = "none";

// Card defaults of the short names.
constexpr uint8_t SB20_DSP_MAJOR = 2, SB20_DSP_MINOR = 1;
constexpr uint8_t SBPRO_DSP_MAJOR = 3, SBPRO_DSP_MINOR = 2;
constexpr uint8_t SB16_DSP_MAJOR = 4, SB16_DSP_MINOR = 13;
constexpr uint32_t GUS_DEFAULT_DRAM_KB = 1024;
constexpr uint8_t GUS_DEFAULT_REVISION = 255;

// Parses a whole setting. On a malformed item `error` (if given) points at it and the result
// is false; `config` then holds what the items before it gave. A later item of the same card
// replaces an earlier one; `none` removes every card named before it.
bool ParseHardware(const char* text, HardwareConfig* config, const char** error = nullptr);

// ZSS_HARDWARE, or `fallback` when it is unset or empty. A malformed setting is reported once on
// standard error and the fallback is used instead.
HardwareConfig HardwareFromEnvironment(const char* fallback);

}  // namespace machine
