/*
 * Splits the setting at commas and tries each item as an interpolation name, then the ramping
 * flag, then a numbered option; the first item that fits none rejects the whole list. Items
 * collect in a local result that is copied out only after the last one passes. The environment
 * reader falls back to default quality and complains at most once per process.
 */
#include "platform/host/quality_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/printable.h"

static bool QualityNumber(const std::string& text, double low, double high, bool whole, double& value) {
    // With no digits strtod leaves `end` at the start, which in an empty string is also the
    // terminator, so "gain=" would otherwise pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && std::isfinite(value) && value >= low && value <= high &&
           (!whole || value == std::floor(value));
}

static bool QualityItem(const std::string& item, ZSS_MixQuality& quality) {
    if (ZSS_InterpolationNamed(item, quality.Interpolation)) return true;
    if (item == "ramping") return quality.Ramping = true, true;
    double value = 0;
    if (item.rfind("stereo=", 0) == 0) {
        if (!QualityNumber(item.substr(7), 0, ZSS_MAX_SEPARATION, true, value)) return false;
        // The cast loses nothing: the value is already known to be whole and within 0 to
        // ZSS_MAX_SEPARATION.
        quality.Separation = static_cast<uint16_t>(value);
        return true;
    }
    if (item.rfind("gain=", 0) == 0) {
        if (!QualityNumber(item.substr(5), -60, 60, false, value)) return false;
        quality.Gain = ZSS_GainFactor(value);
        return true;
    }
    return false;
}

bool ZSS_ParseQualitySetting(const char* text, ZSS_MixQuality& quality) {
    if (text == nullptr) return false;
    ZSS_MixQuality parsed;
    const std::string all = text;
    for (std::size_t start = 0;;) {
        const std::size_t comma = all.find(',', start);
        const std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A trailing comma fails here: "ramping," leaves start at 8, the text's length, so the
        // next item is empty. Repeated options are accepted, and the later stereo or gain value
        // wins.
        if (!QualityItem(item, parsed)) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    quality = parsed;
    return true;
}

ZSS_MixQuality ZSS_QualityFromEnvironment() {
    static bool reported = false;
    ZSS_MixQuality quality;
    const char* setting = std::getenv("ZSS_QUALITY");
    if (setting == nullptr || *setting == '\0' || ZSS_ParseQualitySetting(setting, quality)) return quality;
    if (!reported) {
        std::fprintf(stderr,
                     "ZSS_QUALITY: cannot use \"%s\" (a list of nearest, linear, cubic or sinc, ramping, "
                     "stereo=PERCENT, gain=DB); using the system's mixer.\n",
                     ZSS_Printable(setting).c_str());
        reported = true;
    }
    return ZSS_MixQuality{};
}
