// Sound files as libsndfile reads them back: what the header says and every point, for the
// tests of whatever writes them (the sinks, zssrender, the players' recordings).
#pragma once
#include <string>
#include <vector>

struct WavFile {
    bool Opened = false;  // libsndfile took the file
    int Major = 0;        // SF_FORMAT_WAV, SF_FORMAT_RF64, ...
    int Subtype = 0;      // SF_FORMAT_PCM_16, SF_FORMAT_PCM_U8, ...
    int Rate = 0;
    int Channels = 0;
    long long Frames = 0;
    std::vector<short> Points;  // interleaved, libsndfile's signed 16-bit view of any subtype
    std::string Data;           // a WAV or RF64 file's PCM bytes as stored; empty for others

    double Seconds() const { return Rate > 0 ? double(Frames) / Rate : -1; }
    // The first channel alone.
    std::vector<short> Channel0() const;
};

WavFile ReadWavFile(const std::string& path);
