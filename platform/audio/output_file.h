// Opening a file that a sink writes: only a regular file, never the module being played.
#pragma once
#include <string>

// A descriptor of the emptied regular file at `path` (created when missing), or -1 with the
// reason in `refusal` (when given). A FIFO or a device is refused without being opened. With
// `keepExisting` the file is only ever created (O_EXCL), so that one made after any check before
// this is kept too: a file already there is refused with ZSS_AudioFileExists as the reason.
int ZSS_AudioOpenOutputFile(const char* path, std::string* refusal, bool keepExisting = false);
