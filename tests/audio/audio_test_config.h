// Private ALSA configurations for the tests: a "default" device that plays into a file over the
// null device, or no device at all.
#pragma once
#include <string>
#include <vector>

#include "platform/audio/audio_sink.h"

// A fresh directory for this test's files.
std::string AudioTestDirectory();

// Points ALSA at a configuration whose default device writes what it plays to `rawPath`.
void UseAlsaFileDevice(const std::string& rawPath);
// Points ALSA at a configuration without any device.
void UseAlsaWithoutDevice();

std::vector<char> ReadWholeFile(const std::string& path);
// A recognisable ramp of `frames` frames in the format.
std::vector<char> TestFrames(const ZSS_AudioFormat& format, unsigned frames);
// The frames as a host sees them: stereo frames left channel first.
std::vector<char> HostOrder(const ZSS_AudioFormat& format, std::vector<char> frames);
