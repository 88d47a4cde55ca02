/*
 * Makes the ALSA set-ups and the sample data for the audio tests. Each set-up is a configuration
 * file that ALSA finds through the environment, so it must be chosen before the device is opened
 * and stays in force for the process until another replaces it.
 */
#include "tests/audio/audio_test_config.h"
#include "tests/support/test_files.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string AudioTestDirectory() { return TestDirectory("zss-audio-"); }

static void UseAlsaConfig(const std::string& text) {
    std::string path = AudioTestDirectory() + "/asound.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // ALSA reads it.
    std::ofstream(path) << text;
    ::setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    // ALSA keeps the configuration it read first; the next open must read ours.
    snd_config_update_free_global();
}

void UseAlsaFileDevice(const std::string& rawPath) {
    UseAlsaConfig("pcm.sink { type null }\n"
                  "pcm.!default { type file slave.pcm \"sink\" file \"" + rawPath + "\" format \"raw\" }\n");
}

void UseAlsaWithoutDevice() { UseAlsaConfig("# no devices\n"); }

std::vector<char> ReadWholeFile(const std::string& path) {
    std::string bytes = ReadFile(path);
    return std::vector<char>(bytes.begin(), bytes.end());
}

std::vector<char> TestFrames(const ZSS_AudioFormat& format, unsigned frames) {
    std::vector<char> bytes;
    unsigned items = frames * format.Channels;
    for (unsigned i = 0; i < items; ++i) {
        if (format.Bits == 16) {
            // Starts at -30000, stored low byte first as D0 8A, and first wraps past 32767 at item
            // 65.
            int16_t v = static_cast<int16_t>(i * 977 - 30000);
            bytes.push_back(static_cast<char>(v & 0xFF));
            bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
        } else {
            bytes.push_back(static_cast<char>(i * 7 & 0xFF));
        }
    }
    return bytes;
}

std::vector<char> HostOrder(const ZSS_AudioFormat& format, std::vector<char> frames) {
    if (format.Channels != 2) return frames;
    std::size_t sample = format.Bits / 8;
    // In 16-bit stereo, bytes 0-1 of each 4-byte frame trade places with bytes 2-3; an incomplete
    // last frame stays as it is.
    for (std::size_t f = 0; f + 2 * sample <= frames.size(); f += 2 * sample)
        std::swap_ranges(frames.begin() + f, frames.begin() + f + sample, frames.begin() + f + sample);
    return frames;
}
