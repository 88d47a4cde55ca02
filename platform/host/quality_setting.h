// ZSS_QUALITY, the players' choice of how the software-mixed devices (no-sound, Sound Blaster,
// DART) mix: a comma-separated list of nearest|linear|cubic|sinc, ramping, stereo=PERCENT and
// gain=DB, such as "sinc,ramping". The Gravis cards mix on their own chip and take none of it.
#pragma once
#include "mixer/mix_quality.h"

// False for text that is not such a list (an unknown word, a value out of range, an empty
// item), with `quality` left as it was.
bool ZSS_ParseQualitySetting(const char* text, ZSS_MixQuality& quality);

// Unset or empty: the system's own mixer. A value that cannot be used is said once on standard
// error, and the system's own mixer is used.
ZSS_MixQuality ZSS_QualityFromEnvironment();
