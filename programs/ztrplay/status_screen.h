// The full player's 80x50 status screen: frame, global section, status, volume and channel lines.
#pragma once
#include <cstdint>
#include <string>

// Two hexadecimal digits of the low byte: 256 shows as "00".
std::string HexByte(uint16_t value);

// One pass of the main loop, shown by the display as one frame: each pass overwrites the last
// one's lines piece by piece, and a line caught between two pieces would show columns of both, or
// a column's closing bracket where the next one opens. `whole` draws the frame and the global
// section first.
void DrawScreenPass(bool whole);

// Drawn once after the mode is set and again after the quiet mode.
void DrawFrame();
void DrawGlobalSection();
// Drawn on every pass; their fixed widths overwrite the last pass without clearing.
void DrawStatusLine();
void DrawVolumeLine();
void DrawChannelList();

void DrawEffectColumns(uint16_t channel);
void DrawVolumeColumn(uint16_t channel);
void DrawPanningColumn(uint16_t channel);
void DrawInstrumentColumn(uint16_t channel);
