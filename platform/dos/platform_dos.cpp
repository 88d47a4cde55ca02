#include "core/platform.h"

void ZSS_PlatformStartup() {}
void ZSS_PlatformShutdown() {}
void ZSS_KeyWaitPause() {}
