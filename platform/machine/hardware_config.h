// The cards plugged into the emulated machine, as ZSS_HARDWARE names them: `sb20`, `sbpro`,
// `sb16` or `dsp=M.mm` for a Sound Blaster, `gus`, `gus=KB` or `gus=KB/REV` for a Gravis
// Ultrasound, `none` for neither, comma-separated.
#pragma once
#include <cstdint>

struct ZSS_HardwareConfig {
    bool SoundBlaster;
    uint8_t DspMajor;
    uint8_t DspMinor;
    bool Gus;
    uint32_t GusDramKb;    // 256..1024
    uint8_t GusRevision;   // the board revision byte
};

// What each build's machine has when ZSS_HARDWARE is not set.
constexpr const char* ZSS_DOS_DEFAULT_HARDWARE = "sb16,gus";
constexpr const char* ZSS_OS2_DEFAULT_HARDWARE = "none";

// Card defaults of the short names.
constexpr uint8_t ZSS_SB20_DSP_MAJOR = 2, ZSS_SB20_DSP_MINOR = 1;
constexpr uint8_t ZSS_SBPRO_DSP_MAJOR = 3, ZSS_SBPRO_DSP_MINOR = 2;
constexpr uint8_t ZSS_SB16_DSP_MAJOR = 4, ZSS_SB16_DSP_MINOR = 13;
constexpr uint32_t ZSS_GUS_DEFAULT_DRAM_KB = 1024;
constexpr uint8_t ZSS_GUS_DEFAULT_REVISION = 255;

// Parses a whole setting. On a malformed item `error` (if given) points at it and the result
// is false; `config` then holds what the items before it gave. A later item of the same card
// replaces an earlier one; `none` removes every card named before it.
bool ZSS_ParseHardware(const char* text, ZSS_HardwareConfig* config, const char** error = nullptr);

// ZSS_HARDWARE, or `fallback` when it is unset or empty. A malformed setting is reported once on
// standard error and the fallback is used instead.
ZSS_HardwareConfig ZSS_HardwareFromEnvironment(const char* fallback);
