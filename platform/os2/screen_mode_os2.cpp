// The OS/2 console is simply set to 50 rows; its cursor stays visible.
#include "platform/console/screen.h"
#include "platform/os2/doscalls.h"

void ZSS_EnterFiftyLineMode() { ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8); }

void ZSS_ReleaseTimeSlice() { DosSleep(32); }
