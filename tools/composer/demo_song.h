// The bundled demo song, composed in code from synthesized samples.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/xmwriter/xm_writer.h"

XmSong ComposeDemoSong();
std::vector<uint8_t> DemoSongImage();
