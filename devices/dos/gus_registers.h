// The GF1's ports and registers as this driver programs them. The emulated card keeps names of
// its own, so a wrong number here cannot hide behind the same wrong number there.
#pragma once
#include <cstdint>

// Offsets from the base port.
enum class ZSS_GusPort : uint16_t {
    MixControl = 0x000,
    VoiceSelect = 0x102,
    RegisterSelect = 0x103,
    Data16 = 0x104,
    Data8 = 0x105,
    DramData = 0x107,
    BoardRevision = 0x506,
};

// Register numbers written to RegisterSelect. An address register holds the high part of a card
// address; its low part is the next register. Reading a voice register adds 0x80.
enum class ZSS_GusRegister : uint8_t {
    VoiceControl = 0x00,
    Frequency = 0x01,
    LoopStart = 0x02,
    LoopEnd = 0x04,
    RampRate = 0x06,
    RampStart = 0x07,
    RampEnd = 0x08,
    Volume = 0x09,
    Position = 0x0A,
    Panning = 0x0C,
    RampControl = 0x0D,
    ActiveVoices = 0x0E,
    DramLow = 0x43,
    DramHigh = 0x44,
    Reset = 0x4C,
    ReadVoiceControl = 0x80,
    ReadVolume = 0x89,
    ReadRampControl = 0x8D,
};

// VoiceControl and RampControl bits.
constexpr uint8_t ZSS_GUS_STOPPED = 0x01;
constexpr uint8_t ZSS_GUS_STOP = 0x02;
constexpr uint8_t ZSS_GUS_LOOP = 0x08;
constexpr uint8_t ZSS_GUS_BIDIRECTIONAL = 0x10;
constexpr uint8_t ZSS_GUS_DECREASING = 0x40;

// Reset register bits: 0 holds the chip in reset.
constexpr uint8_t ZSS_GUS_RUN = 0x01;
constexpr uint8_t ZSS_GUS_DAC_ON = 0x02;
constexpr uint8_t ZSS_GUS_IRQ_ON = 0x04;

// The chip plays 14 to 32 voices, at 617400 Hz / voices.
constexpr uint8_t ZSS_GUS_MIN_VOICES = 14;
constexpr uint8_t ZSS_GUS_MAX_VOICES = 32;

// ActiveVoices takes the count less one in its low five bits; the top two are always set.
constexpr uint8_t ZSS_GUS_VOICES_BASE = 0xC0;

// MixControl: line in and line out on, the IRQ and DMA latches enabled.
constexpr uint8_t ZSS_GUS_ENABLE_LATCHES = 0x08;
