// The full player's program-level state and build constants.
#pragma once
#include "core/text.h"
#include "module/module.h"

// The code page's small square: the bullet of the title, status and credits lines, and the bars.
constexpr char Square = '\xFE';

extern const char* const ProgramVersion;   // "0.2.13"
extern const char* const ReleaseCodename;  // "Orvane"
// Ends the title bar and the first credits line.
extern const char* const AuthorCredit;

extern ZSS_Text ModuleFileName;
extern ZSS_Module* LoadedModule;
extern bool QuitRequested;
