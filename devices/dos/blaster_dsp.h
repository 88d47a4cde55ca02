// The Sound Blaster's ports, DSP commands and mixer registers as this driver uses them. The
// emulated card keeps names of its own, so a wrong number here cannot hide behind the same wrong
// number there.
#pragma once
#include <cstdint>

// Offsets from the base port. A read of the read-status port also acknowledges an 8-bit
// transfer's interrupt.
enum class ZSS_BlasterPort : uint16_t {
    MixerAddress = 0x04,
    MixerData = 0x05,
    Reset = 0x06,
    ReadData = 0x0A,
    Write = 0x0C,  // commands and data out; bit 7 of a read: busy
    ReadStatus = 0x0E,  // bit 7: a byte waits at ReadData
    Acknowledge16 = 0x0F,
};

constexpr uint8_t ZSS_DSP_BUSY = 0x80;
constexpr uint8_t ZSS_DSP_DATA_READY = 0x80;
constexpr uint8_t ZSS_DSP_RESET_ANSWER = 0xAA;

enum class ZSS_DspCommand : uint8_t {
    AutoInit8 = 0x1C,           // 8-bit output, auto-initialised, at the time constant
    TimeConstant = 0x40,        // then one byte
    OutputRate = 0x41,          // SB 16: then the rate in Hz, high byte first
    BlockSize = 0x48,           // then bytes per block less one, low byte first
    HighSpeedAutoInit8 = 0x90,  // as AutoInit8, for rates the normal mode cannot reach
    AutoInit16 = 0xB4,          // SB 16: 16-bit output, auto-initialised; then mode and length
    AutoInit8Fifo = 0xC6,       // SB 16: 8-bit output, auto-initialised; then mode and length
    SpeakerOn = 0xD1,
    ExitAutoInit16 = 0xD9,
    ExitAutoInit8 = 0xDA,
    Version = 0xE1,             // answers major, then minor
};

// The SB 16 output commands' mode byte.
constexpr uint8_t ZSS_DSP_MODE_SIGNED = 0x10;
constexpr uint8_t ZSS_DSP_MODE_STEREO = 0x20;

// The SB Pro mixer's output register, and its stereo bit.
constexpr uint8_t ZSS_SBPRO_OUTPUT = 0x0E;
constexpr uint8_t ZSS_SBPRO_STEREO = 0x02;
