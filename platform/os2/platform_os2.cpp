#include <chrono>
#include <thread>

#include "core/platform.h"

void ZSS_PlatformStartup() {}
void ZSS_PlatformShutdown() {}
void ZSS_KeyWaitPause() { std::this_thread::sleep_for(std::chrono::milliseconds(32)); }
