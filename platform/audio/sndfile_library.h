// libsndfile, loaded when a sound file is first opened rather than with the program: a program
// that writes no sound file (zssrender to raw PCM or /dev/null, a player without a recording)
// never maps it and the codec libraries it brings along.
#pragma once
#include <sndfile.h>

#include <string>

struct ZSS_Sndfile {
    SNDFILE* (*OpenFd)(int fd, int mode, SF_INFO* info, int closeDescriptor);
    int (*FormatCheck)(const SF_INFO* info);
    sf_count_t (*WriteRaw)(SNDFILE* file, const void* bytes, sf_count_t size);
    sf_count_t (*WriteShort)(SNDFILE* file, const short* frames, sf_count_t count);
    sf_count_t (*WriteInt)(SNDFILE* file, const int* frames, sf_count_t count);
    sf_count_t (*WriteFloat)(SNDFILE* file, const float* frames, sf_count_t count);
    int (*Command)(SNDFILE* file, int command, void* data, int size);
    const char* (*Error)(SNDFILE* file);
    int (*Close)(SNDFILE* file);
};

// The library's routines, or null when it cannot be loaded (`why`, when given, then says why).
// Loaded once, by the first call of any thread.
const ZSS_Sndfile* ZSS_SndfileLibrary(std::string* why = nullptr);
