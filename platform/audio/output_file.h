// Opening a file that a sink writes: only a regular file, never the module being played.
#pragma once
#include <string>

// A descriptor of the emptied regular file at `path` (created when missing), or -1 with the
// reason in `refusal` (when given). A FIFO or a device is refused without being opened.
int ZSS_AudioOpenOutputFile(const char* path, std::string* refusal);
