// The GF1/Interwave device's record, registration, and the driver's opening and closing.
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/os2/interwave.h"
#include "platform/console/console.h"
#include "platform/os2/ultra1.h"

// Probes for the card at registration and fills in the device record, then opens and closes the
// kernel driver around each session. Registration opens the driver, asks for memory size, card
// type and version, and closes it again; Gf1Init opens it anew for real use and Gf1Done closes it.
// Requests go through Gf1Request on one shared handle, so they belong between a successful Gf1Open
// and the matching Gf1Close.
ZSS_Device ZSS_Gf1Device;
ZSS_DeviceOps ZSS_Gf1Ops;
HFILE Gf1Handle = 0;
uint32_t Gf1MemoryUsed = 0;
const ZSS_Sample* Gf1FirstSample = nullptr;

static constexpr const char* CardTypes[] = {"PLAIN", "ICS2101FLR", "ICS2101", "CS4231", "ACE", "CD3",
                                            "ICS2102", "MAX23", "CS4231_DB", "?", "PNP"};

// Gives nothing back for a single sample: the count of used card memory returns to 0 as a whole,
// in Gf1Init and Gf1Done.
static bool Gf1FreeSample(ZSS_Sample*) { return true; }

const char* Gf1CardTypeName(uint32_t type) {
    // Types count from 1 and the table from 0: type 1 is "PLAIN", type 11 is "PNP". Testing for 0
    // first keeps the subtraction below from wrapping.
    if (type < 1 || type > std::size(CardTypes)) return "UNKNOWN";
    return CardTypes[type - 1];
}

void Gf1VersionText(uint16_t version, ZSS_Text& text) {
    char digits[8];
    // Padding to four characters gives the split two on each side: 112 becomes " 112" and then "
    // 1.12".
    std::snprintf(digits, sizeof digits, "%4u", static_cast<unsigned>(version));
    // Five digits would not fit the two-and-two form: the number stands whole.
    if (std::strlen(digits) > 4) {
        text.Assign(digits);
        return;
    }
    text.Assign(std::string_view(digits, 2));
    text.Append(".");
    text.Append(std::string_view(digits + 2, 2));
}

APIRET Gf1Request(uint32_t function, void* parameters, uint32_t parametersLength, void* data, uint32_t dataLength) {
    // DosDevIOCtl writes the lengths it used back through these pointers, so it gets local copies,
    // which are then dropped.
    ULONG parametersUsed = parametersLength, dataUsed = dataLength;
    return DosDevIOCtl(Gf1Handle, GF1_CATEGORY, function, parameters, parametersLength,
                       parameters != nullptr ? &parametersUsed : nullptr, data, dataLength,
                       data != nullptr ? &dataUsed : nullptr);
}

bool Gf1Open() {
    // Turns off the system's hard-error pop-ups, so a failing open just returns an error code;
    // both outcomes reach the call below that turns them on again.
    DosError(0);
    ULONG action = 0;
    bool opened = DosOpen("ULTRA1$", &Gf1Handle, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS,
                          OPEN_FLAGS_FAIL_ON_ERROR | OPEN_SHARE_DENYNONE | OPEN_ACCESS_READWRITE, nullptr) == NO_ERROR;
    // An open handle is not enough, the driver must also be claimed. A refused claim closes the
    // handle here, so a caller that gets false has nothing to close.
    if (opened && Gf1Request(GF1_CLAIM, nullptr, 0, nullptr, 0) != NO_ERROR) {
        DosClose(Gf1Handle);
        opened = false;
    }
    DosError(1);
    return opened;
}

void Gf1Close() {
    Gf1Request(GF1_DISABLE_OUTPUT, nullptr, 0, nullptr, 0);
    Gf1Request(GF1_RELEASE, nullptr, 0, nullptr, 0);
    DosClose(Gf1Handle);
}

bool Gf1Detect() { return ZSS_Gf1Device.Available; }

bool Gf1Init() {
    if (!ZSS_Gf1Device.Available || !Gf1Open()) return false;
    Gf1MemoryUsed = 0;
    Gf1FirstSample = nullptr;
    return true;
}

bool Gf1Done() {
    Gf1MemoryUsed = 0;
    Gf1FirstSample = nullptr;
    Gf1Close();
    return true;
}

void ZSS_RegisterGf1Device() {
    ZSS_Gf1Ops = ZSS_DeviceOps{Gf1Detect, Gf1Init, Gf1Done, Gf1LoadSample, Gf1FreeSample,
                               ZSS_DeviceReserved, Gf1StartOutput, Gf1StopOutput, Gf1UpdateVoices};
    ZSS_Device& d = ZSS_Gf1Device;
    d.Ops = &ZSS_Gf1Ops;
    ZSS_WriteLine("DEV_INIT: Device - OS/2 GF1/Interwave Based Device Driver 0.1.0");
    d.Available = false;
    if (Gf1Open()) {
        d.Name.Assign(GF1_DEVICE_NAME);
        d.Caps = ZSS_CAP_WAVETABLE | ZSS_CAP_STEREO | ZSS_CAP_16BIT;
        d.BasePort = 0;
        d.Irq = d.Dma1 = d.Dma2 = 0;
        d.MixFrequency = 44100;
        d.MaxVoices = 32;
        // Zeroed first: if the driver leaves the memory packet unanswered, the size is 0 and the
        // device stays unavailable.
        gf1_packet::Memory memory{};
        gf1_packet::CardType type{};
        gf1_packet::Version version{};
        Gf1RequestData(GF1_GET_MEMORY, memory);
        Gf1RequestData(GF1_GET_CARD_TYPE, type);
        Gf1RequestData(GF1_GET_VERSION, version);
        // A size past what 32 bits of bytes can hold is no card this driver can use.
        d.MemorySize = memory.Kilobytes <= 0x3FFFFF ? memory.Kilobytes * 1024 : 0;
        d.Available = d.MemorySize > 0;
        d.Revision.Assign(Gf1CardTypeName(type.Type));
        Gf1VersionText(version.Number, d.DriverVersion);
        Gf1Close();
    }
    if (d.Available) {
        ZSS_WriteLine(std::string("DEV_INIT:        - Hardware Revision: ") + std::string(d.Revision.View()) +
                      " - DRAM Size: " + std::to_string(d.MemorySize / 1024) + "KB");
        ZSS_WriteLine(std::string("DEV_INIT:        - Using Varnel Driver Version: ") +
                      std::string(d.DriverVersion.View()));
    } else {
        ZSS_WriteLine("DEV_INIT:        - GF1/INTERWAVE DETECTION FAILED!");
    }
}
