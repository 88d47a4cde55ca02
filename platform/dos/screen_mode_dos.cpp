// The DOS build reaches 50 rows the VGA way: the 80x25 colour mode, then the 8x8 ROM font.
#include "platform/console/screen.h"
#include "platform/dos/dpmi.h"

static void RealModeInterrupt(uint8_t interrupt, uint16_t ax, uint16_t bx) {
    ZSS_RealModeRegisters registers{};
    registers.EAX = ax;
    registers.EBX = bx;
    ZSS_DpmiSimulateRealModeInterrupt(interrupt, &registers);
}

static void SetFiftyLineMode() {
    RealModeInterrupt(0x10, 0x0003, 0);
    RealModeInterrupt(0x10, 0x1112, 0);
}

void ZSS_EnterFiftyLineMode() {
    ZSS_TextMode(ZSS_TEXT_C80 + ZSS_TEXT_FONT8X8);
    SetFiftyLineMode();
    ZSS_HideCursor();
}

void ZSS_ReleaseTimeSlice() { RealModeInterrupt(0x2F, 0x1680, 0); }
