// The GF1/Interwave card's kernel driver "ULTRA1$" as its clients see it: the private requests
// of category 15 and the sample upload by DosWrite.
#pragma once
#include <cstdint>

#include "platform/os2/doscalls.h"

constexpr ULONG GF1_CATEGORY = 15;

constexpr ULONG GF1_GET_CARD_TYPE = 0x4E;
constexpr ULONG GF1_SET_VOICES = 0x50;
constexpr ULONG GF1_ENABLE_OUTPUT = 0x51;
constexpr ULONG GF1_DISABLE_OUTPUT = 0x52;
constexpr ULONG GF1_ALLOC_MEMORY = 0x55;
constexpr ULONG GF1_START_TIMER = 0x58;
constexpr ULONG GF1_STOP_TIMER = 0x59;
constexpr ULONG GF1_WAIT_TIMER = 0x5B;
constexpr ULONG GF1_START_VOICE = 0x5C;
constexpr ULONG GF1_STOP_VOICE = 0x5D;
constexpr ULONG GF1_SET_BALANCE = 0x5E;
constexpr ULONG GF1_SET_FREQUENCY = 0x5F;
constexpr ULONG GF1_SET_VOLUME = 0x60;
constexpr ULONG GF1_SET_UPLOAD = 0x61;
constexpr ULONG GF1_CLAIM = 0x6A;
constexpr ULONG GF1_RELEASE = 0x6B;
constexpr ULONG GF1_GET_MEMORY = 0x6D;
constexpr ULONG GF1_GET_VERSION = 0x6E;
constexpr ULONG GF1_VOICE_STOPPED = 0x74;
