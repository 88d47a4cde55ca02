// The GF1/Interwave device for OS/2: the voices played by the card, reached only through its
// kernel driver "ULTRA1$", paced by a time-critical thread that waits for the card's timer.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/ultra1_packets.h"

constexpr const char* GF1_DEVICE_NAME = "OS/2 GF1/Interwave Driver";
constexpr uint32_t GF1_TICK_STEP = 8522;  // 1193180 / 140
constexpr uint32_t GF1_UPLOAD_BLOCK = 64000;
constexpr uint32_t GF1_TRANSFER_BUFFER = 65536;

extern ZSS_Device ZSS_Gf1Device;
extern ZSS_DeviceOps ZSS_Gf1Ops;

extern HFILE Gf1Handle;
extern uint32_t Gf1MemoryUsed;
// The sample placed at card address 0: any other sample whose DeviceData is 0 is not in card
// memory (refused), and a voice never starts it.
extern const ZSS_Sample* Gf1FirstSample;
extern uint16_t Gf1VoiceCount;
extern TID Gf1ThreadId;
extern bool Gf1StopRequested;
extern ZSS_PeriodicRoutine Gf1Routine;

void ZSS_RegisterGf1Device();
bool Gf1Open();
void Gf1Close();
bool Gf1Detect();
bool Gf1Init();
bool Gf1Done();
bool Gf1LoadSample(ZSS_Sample* sample);
bool Gf1StartOutput(ZSS_PeriodicRoutine routine);
bool Gf1StopOutput(ZSS_PeriodicRoutine routine);
void Gf1UpdateVoices();
void Gf1PlayerThread(ULONG argument);
APIRET Gf1Upload(const uint8_t* source, uint8_t kind, uint32_t address, uint32_t length);

// The card type's name ("UNKNOWN" outside 1..11) and the driver's version as text (" 1.12").
const char* Gf1CardTypeName(uint32_t type);
void Gf1VersionText(uint16_t version, ZSS_Text& text);
// The voices the card plays for a number of active voices: 14..32.
uint16_t Gf1VoicesFor(uint32_t activeVoices);

// One request of category 15 on Gf1Handle; the result of DosDevIOCtl.
APIRET Gf1Request(uint32_t function, void* parameters, uint32_t parametersLength, void* data, uint32_t dataLength);

// A request whose one packet goes as its parameters, or as its data; the packet holds what the
// driver answered in it.
template <class Packet> APIRET Gf1RequestParameters(uint32_t function, Packet& packet) {
    gf1_packet::Bytes<Packet> bytes = gf1_packet::Encode(packet);
    const APIRET rc = Gf1Request(function, bytes.data(), bytes.size(), nullptr, 0);
    packet = gf1_packet::Decode<Packet>(bytes.data());
    return rc;
}
template <class Packet> APIRET Gf1RequestData(uint32_t function, Packet& packet) {
    gf1_packet::Bytes<Packet> bytes = gf1_packet::Encode(packet);
    const APIRET rc = Gf1Request(function, nullptr, 0, bytes.data(), bytes.size());
    packet = gf1_packet::Decode<Packet>(bytes.data());
    return rc;
}
