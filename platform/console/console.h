// Console services: line output in code page 437, and the keyboard.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform.h"

// Line output (ZSS_Write, ZSS_WriteLine, ZSS_WriteChar, ZSS_WriteNumber, ZSS_Flush) is one of
// the services that the library calls: declared in core/platform.h, supplied here.

// While a capture string is set, output is appended to it (as UTF-8) instead; returns the one
// set before, for putting it back.
std::string* ZSS_ConsoleCapture(std::string* sink);

// UTF-8 encoding of one code page 437 character.
std::string_view ZSS_Cp437ToUtf8(uint8_t character);
std::string ZSS_Cp437StringToUtf8(std::string_view text);

// Keyboard. A cursor key reads as 0 followed by its scan code (72 up, 75 left, 77 right, 80 down).
bool ZSS_KeyPressed();
uint8_t ZSS_ReadKey();

// Sends line output (everything written to standard output) to standard error from now on, for a
// program whose standard output carries data. Returns a descriptor of the former standard output
// for that data, or -1 when it cannot be had.
int ZSS_ConsoleLinesToStandardError();
