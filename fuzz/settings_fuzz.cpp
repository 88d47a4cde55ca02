// The card settings read from the environment: ZSS_HARDWARE, BLASTER and ULTRASND, each given the
// same text. Each parser takes it or refuses it, and what it takes stays in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/dos/blaster.h"
#include "devices/dos/gus.h"
#include "fuzz/fuzz_support.h"
#include "platform/machine/hardware_config.h"

static void Hardware(const std::string& text) {
    machine::HardwareConfig config{};
    const char* error = nullptr;
    if (machine::ParseHardware(text.c_str(), &config, &error)) {
        if (config.Gus)
            FuzzRequire(config.GusDramKb >= 256 && config.GusDramKb <= 1024, "card memory out of range");
    } else if (error != nullptr) {
        FuzzRequire(error >= text.c_str() && error <= text.c_str() + text.size(), "an error outside the text");
    }
}

// The environment entry is this buffer itself (putenv keeps it), so that setting a new value
// each run allocates nothing: setenv would keep every old value alive.
static char BlasterEntry[8 + 256 + 1] = "BLASTER=";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    putenv(BlasterEntry);
    return 0;
}

static void Blaster(const std::string& text) {
    if (text.size() > 256) return;
    std::memcpy(BlasterEntry + 8, text.c_str(), text.size() + 1);
    ZSS_BlasterConfig config{};
    if (!ZSS_ReadBlasterEnv(&config)) {
        FuzzRequire(text.empty(), "a set BLASTER was not read");
        return;
    }
    FuzzRequire(config.Port == 0 || (config.Port >= 0x220 && config.Port <= 0x280), "a port out of range");
    FuzzRequire(config.Irq <= 99 && config.Dma8 <= 9 && config.Dma16 <= 9, "more digits than BLASTER holds");
}

static void Ultrasnd(const std::string& text) {
    ZSS_GusSettingsRecord settings{};
    ZSS_GusParseSettings(text.c_str(), &settings);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Environment values end at their first zero byte.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    Hardware(text);
    Blaster(text);
    Ultrasnd(text);
    return 0;
}
