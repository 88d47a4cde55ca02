// The golden traces' own songs, from the XM writer: every effect and volume command, the
// instrument's envelopes, fade-out and auto-vibrato, the sample kinds, and a song for each FT2 rule
// that plays otherwise under it.
#pragma once
#include <string>
#include <vector>

#include "tools/xmwriter/xm_writer.h"

struct GoldenFixture {
    std::string Name;
    XmSong Song;
    bool Readable;  // its whole trace is kept as text beside the digests
};

std::vector<GoldenFixture> GoldenFixtures();
