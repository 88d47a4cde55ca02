// zssrender --info: a module's facts, without rendering it.
#pragma once
#include <string>

#include "tools/zssrender/render_options.h"

// Prints the facts of `input` on standard output; false (with the reason on standard error)
// when it cannot be loaded.
bool PrintModuleInfo(const RenderOptions& options, const std::string& input);

// A module's text field for a terminal: up to its first NUL, trailing blanks removed, control
// bytes escaped.
std::string ModuleText(const char* chars, std::size_t size);

// The frames of one pass of the loaded module at the options' rate and rules, at most `limit`;
// the measuring engine's lines are kept off the console. 0 when memory ran out.
uint64_t PassFrames(const RenderOptions& options, ZSS_Module* module, uint64_t limit);
