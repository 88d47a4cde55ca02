/*
 * Defines the state and texts that the main program, status screen and credits share.
 */
#include "programs/ztrplay/program_state.h"

const char* const ProgramVersion = "0.2.13";
const char* const ReleaseCodename = "Orvane";
const char* const AuthorCredit = " - by the Zentari team";

ZSS_Text ModuleFileName;
ZSS_Module* LoadedModule = nullptr;
bool QuitRequested = false;
