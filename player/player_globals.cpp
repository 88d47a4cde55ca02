// The player's module-level state.
#include "player/player.h"

// Holds the shared playback state, empty until preparation allocates it and starting output sets
// PlayerRunning.
bool PlayerRunning = false;
ZSS_PlayerState* PlayerState = nullptr;
ZSS_Module* PlayerModule = nullptr;
ZSS_RowBufferRow* RowBuffer = nullptr;
uint8_t PlayerGlobalVolume = 64;
// At 0, timer calls add nothing to TickAccumulator.
uint32_t TickStep = 0;
void (*ZSS_PlayerTickObserver)() = nullptr;
