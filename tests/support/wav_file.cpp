/*
 * Reads a sound file through libsndfile twice over: the stored PCM bytes for 8-bit and 16-bit WAV
 * and RF64, then every point as a signed 16-bit number.
 */
#include "tests/support/wav_file.h"

#include <sndfile.h>

std::vector<short> WavFile::Channel0() const {
    std::vector<short> first;
    if (Channels <= 0) return first;
    // Steps one frame at a time; with two channels it takes points 0, 2, 4.
    for (std::size_t i = 0; i < Points.size(); i += static_cast<std::size_t>(Channels)) first.push_back(Points[i]);
    return first;
}

WavFile ReadWavFile(const std::string& path) {
    WavFile wav;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return wav;
    wav.Opened = true;
    wav.Major = info.format & SF_FORMAT_TYPEMASK;
    wav.Subtype = info.format & SF_FORMAT_SUBMASK;
    wav.Rate = info.samplerate;
    wav.Channels = info.channels;
    wav.Frames = info.frames;
    const std::size_t points = static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels);
    if ((wav.Major == SF_FORMAT_WAV || wav.Major == SF_FORMAT_RF64) &&
        (wav.Subtype == SF_FORMAT_PCM_16 || wav.Subtype == SF_FORMAT_PCM_U8)) {
        wav.Data.resize(points * (wav.Subtype == SF_FORMAT_PCM_U8 ? 1 : 2));
        // Cut to the bytes really read. 100 stereo 16-bit frames are 200 points and 400 bytes.
        wav.Data.resize(static_cast<std::size_t>(sf_read_raw(file, wav.Data.data(), static_cast<sf_count_t>(wav.Data.size()))));
        // The raw read moved the file position; without this the points would start at the end.
        sf_seek(file, 0, SEEK_SET);
    }
    wav.Points.resize(points);
    wav.Points.resize(static_cast<std::size_t>(sf_readf_short(file, wav.Points.data(), info.frames)) *
                      static_cast<std::size_t>(info.channels));
    sf_close(file);
    return wav;
}
