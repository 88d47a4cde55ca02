// The full player's 80x50 status screen: frame, global section, status, volume and channel lines.
#pragma once
#include <cstdint>
#include <string>

// Two hexadecimal digits of the low byte: 256 shows as "00".
std::string HexByte(uint16_t value);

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
