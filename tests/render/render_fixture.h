// Small modules for running zssrender end to end, and a way to run it.
#pragma once
#include <string>
#include <vector>

#include "tools/xmwriter/xm_writer.h"

// One instrument with a looping 8-bit square wave; `rows` rows per pattern, all empty.
XmSong RenderTestSong(unsigned patterns, unsigned rows, unsigned channels);

struct RenderRun {
    int ExitCode;
    std::string Out;  // standard output, bytes as they came
    std::string Err;
};

// A fresh directory for this test's files.
std::string RenderTestDirectory();
std::string WriteSong(const XmSong& song, const std::string& path);
// zssrender with `arguments` (words between blanks) in `workDirectory`, its output kept there too.
RenderRun RunZssrender(const std::string& arguments, const std::string& workDirectory);
