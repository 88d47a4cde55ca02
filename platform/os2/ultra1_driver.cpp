// "ULTRA1$": the requests of category 15 and the upload by DosWrite. The driver programs the
// card through its ports as the DOS driver does; the card cannot tell them apart.
#include <cstring>

#include "platform/machine/gf1.h"
#include "platform/machine/port_bus.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ultra1_internal.h"
#include "platform/os2/ultra1_packets.h"

namespace os2emu {

namespace ultra1 {
// Turns category 15 requests and DosWrite calls into register accesses on the card and keeps the
// bookkeeping for them in one shared state. IOCtl takes the lock and passes each request to
// Request, which checks the claim and answers it or hands voice work to VoiceRequest; timer work
// goes to the functions shared with the timer code. A client claims the card first, then sets an
// upload address before it writes samples. Release, close and removal each stop the timer. The
// helpers below expect the lock to be held, because a register access takes several port
// operations that must not be interleaved.
Driver Ultra{};
}
using ultra1::Ultra;

// --- The card's ports ---

static uint16_t Port(uint16_t offset) { return static_cast<uint16_t>(Ultra.Port + offset); }
static void Write8(uint8_t reg, uint8_t value) {
    machine::Out8(Port(0x103), reg);
    machine::Out8(Port(0x105), value);
}
static void Write16(uint8_t reg, uint16_t value) {
    machine::Out8(Port(0x103), reg);
    machine::Out16(Port(0x104), value);
}
static uint8_t Read8(uint8_t reg) {
    machine::Out8(Port(0x103), reg);
    return machine::In8(Port(0x105));
}
static uint16_t Read16(uint8_t reg) {
    machine::Out8(Port(0x103), reg);
    return machine::In16(Port(0x104));
}
// The selection stays in force until the next one, so the voice registers written or read
// afterwards belong to this voice. Each voice request selects its own voice first.
static void SelectVoice(uint32_t voice) { machine::Out8(Port(0x102), static_cast<uint8_t>(voice)); }
// Splits a byte address over two registers: the upper part is shifted down by 7, the lower 7 bits
// go to the top of the second word. Address 0x12345 gives 0x0246 and 0x8A00.
static void SetAddress(uint8_t reg, uint32_t address) {
    Write16(reg, static_cast<uint16_t>(address >> 7));
    Write16(static_cast<uint8_t>(reg + 1), static_cast<uint16_t>(address << 9));
}

// Goes through every voice of the chip, not just the active count, so that none is left sounding
// when the count is raised later. Both the wave and the volume ramp are halted before the volume
// is zeroed; a running ramp could change it again.
static void StopAllVoices() {
    for (uint32_t v = 0; v < machine::GF1_VOICES; ++v) {
        SelectVoice(v);
        Write8(0x00, machine::GF1_STOPPED | machine::GF1_STOP);
        Write8(0x0D, machine::GF1_STOPPED | machine::GF1_STOP);
        Write16(0x09, 0);
    }
}

static void SetVoices(uint32_t voices) {
    // The clamped count is kept because GF1_SET_FREQUENCY divides the clock by it. Frequencies
    // already written are not recomputed, so the count has to be set before them.
    Ultra.Voices = voices < machine::GF1_MIN_VOICES ? machine::GF1_MIN_VOICES : voices > machine::GF1_VOICES ? machine::GF1_VOICES : voices;
    Write8(0x0E, static_cast<uint8_t>(0xC0 + Ultra.Voices - 1));
}

// The chip out of reset with every voice silent and its output off.
static void ResetCard() {
    Write8(0x4C, 0);
    Write8(0x4C, 1);
    StopAllVoices();
    SetVoices(machine::GF1_MIN_VOICES);
    Ultra.OutputEnabled = false;
}

static void EnableOutput(bool on) {
    // Bit 0 stays set in both values, so switching the output off does not put the chip back into
    // reset as the 0 in ResetCard does.
    Write8(0x4C, on ? 3 : 1);
    Ultra.OutputEnabled = on;
}

// Volume 0..256 on the card's logarithmic scale: 4 bits of octave over 8 of mantissa. Full
// volume is 0xF00, the synthesizer's unity, where the DOS driver puts it too.
static uint16_t LogVolume(uint32_t volume) {
    const uint32_t i = volume > 256 ? 256 : volume;
    if (i == 0) return 0;
    uint32_t bits = 0;
    while ((i >> bits) != 0) ++bits;
    // The highest set bit picks the octave and the bits below it fill the mantissa. Level 256 has
    // 9 bits and gives 0xF00, 192 has 8 and gives 0xE80, and 1 gives 0x700. Zero was answered
    // above, as it has no highest bit.
    return static_cast<uint16_t>((6 + bits) * 256 + ((i << (9 - bits)) % 256));
}

// Moves the volume of the voice selected beforehand from its present level to the target. Levels
// here have 12 bits, while the register holds them shifted up by 4.
static void RampVolume(uint16_t target, uint8_t rate) {
    const uint16_t current = static_cast<uint16_t>(Read16(0x89) >> 4);
    uint16_t low = current, high = target;
    uint8_t direction = 0;
    if (target < current) {
        low = target;
        high = current;
        direction = machine::GF1_DECREASING;
    }
    // Small steps are written at once; a ramp's bounds hold only the upper 8 bits.
    if (high - low < 0x40) {
        Write16(0x09, static_cast<uint16_t>(target << 4));
        return;
    }
    // The rate and both bounds must be in place before the control write to 0x0D sets the ramp
    // going. The lower bound comes first whichever way the ramp runs: 0xF00 down to 0xE80 writes
    // 0xE8, 0xF0 and the decreasing bit.
    Write8(0x06, rate);
    Write8(0x07, static_cast<uint8_t>(low >> 4));
    Write8(0x08, static_cast<uint8_t>(high >> 4));
    Write8(0x0D, direction);
}

// --- Packets ---

struct Packets {
    uint8_t* Parameters;
    ULONG ParametersMax;
    ULONG* ParametersLength;
    uint8_t* Data;
    ULONG DataMax;
    ULONG* DataLength;
    // False when the caller gave no room for the whole packet.
    template <class Packet> bool ReadParameters(Packet& packet) const {
        if (Parameters == nullptr || ParametersMax < gf1_packet::Size<Packet>()) return false;
        packet = gf1_packet::Decode<Packet>(Parameters);
        return true;
    }
    template <class Packet> bool ReadData(Packet& packet) const {
        if (Data == nullptr || DataMax < gf1_packet::Size<Packet>()) return false;
        packet = gf1_packet::Decode<Packet>(Data);
        return true;
    }
    template <class Packet> bool WriteData(const Packet& packet) const {
        if (Data == nullptr || DataMax < gf1_packet::Size<Packet>()) return false;
        gf1_packet::Store(packet, Data);
        return true;
    }
    template <class Packet> void UsedParameters() const { Used(gf1_packet::Size<Packet>(), 0); }
    template <class Packet> void UsedData() const { Used(0, gf1_packet::Size<Packet>()); }
    // Sets both lengths, so the area a request did not use is reported as 0. Failed requests
    // return before reaching this and leave the caller's lengths untouched.
    void Used(ULONG parameters, ULONG data) const {
        if (ParametersLength != nullptr) *ParametersLength = parameters;
        if (DataLength != nullptr) *DataLength = data;
    }
};

// Requests that only read what the driver knows need no claim.
static bool NeedsClaim(ULONG function) {
    // GF1_CLAIM is exempt because it is the request that makes a handle the owner; it checks for
    // another owner itself.
    return function != GF1_GET_CARD_TYPE && function != GF1_GET_MEMORY && function != GF1_GET_VERSION &&
           function != GF1_CLAIM;
}

// Lock held.
static APIRET VoiceRequest(ULONG function, const Packets& p) {
    switch (function) {
    case GF1_START_VOICE: {
        gf1_packet::StartVoice q;
        if (!p.ReadParameters(q)) return ERROR_INVALID_PARAMETER;
        if (q.Voice >= machine::GF1_VOICES || q.Start >= Ultra.DramSize || q.LoopStart >= Ultra.DramSize ||
            q.End >= Ultra.DramSize)
            return ERROR_INVALID_PARAMETER;
        SelectVoice(q.Voice);
        // The voice is halted while its addresses change, since each takes two register writes and
        // a running voice could meet a half-written one.
        Write8(0x00, machine::GF1_STOPPED | machine::GF1_STOP);
        SetAddress(0x02, q.LoopStart);
        SetAddress(0x04, q.End);
        SetAddress(0x0A, q.Start);
        // This write clears the stop bits and so starts the voice, which is why it comes last. The
        // mask lets only the loop bits of the caller's mode through.
        Write8(0x00, q.Mode & (machine::GF1_LOOP | machine::GF1_BIDIRECTIONAL));
        p.UsedParameters<gf1_packet::StartVoice>();
        return NO_ERROR;
    }
    case GF1_STOP_VOICE: {
        gf1_packet::StopVoice q;
        if (!p.ReadData(q) || q.Voice >= machine::GF1_VOICES) return ERROR_INVALID_PARAMETER;
        SelectVoice(q.Voice);
        Write8(0x00, machine::GF1_STOPPED | machine::GF1_STOP);
        p.UsedData<gf1_packet::StopVoice>();
        return NO_ERROR;
    }
    case GF1_SET_BALANCE: {
        gf1_packet::Balance q;
        if (!p.ReadParameters(q) || q.Voice >= machine::GF1_VOICES) return ERROR_INVALID_PARAMETER;
        SelectVoice(q.Voice);
        Write8(0x0C, q.Position & 0x0F);
        p.UsedParameters<gf1_packet::Balance>();
        return NO_ERROR;
    }
    case GF1_SET_FREQUENCY: {
        gf1_packet::Frequency q;
        if (!p.ReadParameters(q) || q.Voice >= machine::GF1_VOICES) return ERROR_INVALID_PARAMETER;
        const uint64_t rate = machine::GF1_CLOCK / Ultra.Voices;
        // Rounds to the nearest step of 1/512 of the frame rate, then doubles so that bit 0 stays
        // clear. At a frame rate of 44100, a request for 22050 gives 512. The 64-bit product keeps
        // large rates from overflowing.
        const uint64_t fc = 2 * ((uint64_t{q.Rate} * 512 + rate / 2) / rate);
        SelectVoice(q.Voice);
        // Past the register's range the voice stays at its highest pitch rather than wrapping.
        Write16(0x01, static_cast<uint16_t>(fc < 0xFFFE ? fc : 0xFFFE));
        p.UsedParameters<gf1_packet::Frequency>();
        return NO_ERROR;
    }
    case GF1_SET_VOLUME: {
        gf1_packet::Volume q;
        if (!p.ReadParameters(q) || q.Voice >= machine::GF1_VOICES) return ERROR_INVALID_PARAMETER;
        SelectVoice(q.Voice);
        RampVolume(LogVolume(q.Level), q.RampRate);
        p.UsedParameters<gf1_packet::Volume>();
        return NO_ERROR;
    }
    case GF1_VOICE_STOPPED: {
        gf1_packet::VoiceStopped q;
        if (!p.ReadData(q) || q.Value >= machine::GF1_VOICES) return ERROR_INVALID_PARAMETER;
        SelectVoice(q.Value);
        // Register 0x80 is the read side of the voice control register 0x00. The field that
        // carried the voice number in now carries the answer out.
        q.Value = (Read8(0x80) & (machine::GF1_STOPPED | machine::GF1_STOP)) != 0 ? 1 : 0;
        p.WriteData(q);
        p.UsedData<gf1_packet::VoiceStopped>();
        return NO_ERROR;
    }
    default: return ERROR_INVALID_FUNCTION;
    }
}

// Lock held.
static APIRET Request(HFILE handle, ULONG function, const Packets& p) {
    if (NeedsClaim(function) && Ultra.Owner != handle) return ERROR_ACCESS_DENIED;
    switch (function) {
    case GF1_GET_CARD_TYPE:
        if (!p.WriteData(gf1_packet::CardType{Ultra.CardType})) return ERROR_INVALID_PARAMETER;
        p.UsedData<gf1_packet::CardType>();
        return NO_ERROR;
    case GF1_GET_MEMORY:
        if (!p.WriteData(gf1_packet::Memory{Ultra.MemoryKb})) return ERROR_INVALID_PARAMETER;
        p.UsedData<gf1_packet::Memory>();
        return NO_ERROR;
    case GF1_GET_VERSION:
        if (!p.WriteData(gf1_packet::Version{Ultra.Version})) return ERROR_INVALID_PARAMETER;
        p.UsedData<gf1_packet::Version>();
        return NO_ERROR;
    case GF1_CLAIM:
        // A repeated claim by the same owner succeeds and starts afresh, so its earlier
        // allocations and upload address no longer hold.
        if (Ultra.Owner != 0 && Ultra.Owner != handle) return ERROR_DEVICE_IN_USE;
        Ultra.Owner = handle;
        // A new owner starts with a silent card and all of its memory.
        ResetCard();
        Ultra.NextFree = 0;
        Ultra.UploadSet = false;
        return NO_ERROR;
    case GF1_RELEASE:
        ultra1::StopTimer();
        ResetCard();
        Ultra.Owner = 0;
        return NO_ERROR;
    case GF1_SET_VOICES: {
        gf1_packet::Voices q;
        if (!p.ReadData(q)) return ERROR_INVALID_PARAMETER;
        SetVoices(q.Count);
        p.UsedData<gf1_packet::Voices>();
        return NO_ERROR;
    }
    case GF1_ENABLE_OUTPUT: EnableOutput(true); return NO_ERROR;
    case GF1_DISABLE_OUTPUT: EnableOutput(false); return NO_ERROR;
    case GF1_ALLOC_MEMORY: {
        gf1_packet::AllocMemory q;
        if (!p.ReadParameters(q)) return ERROR_INVALID_PARAMETER;
        // Sizes go up to a multiple of 32: 1 becomes 32 and 33 becomes 64. In 64 bits a size near
        // the 32-bit limit cannot wrap to a small one.
        const uint64_t size = (uint64_t{q.Size} + 31) / 32 * 32;
        if (size == 0 || size > Ultra.DramSize - Ultra.NextFree) return ERROR_NOT_ENOUGH_MEMORY;
        // Memory is handed out in ascending order and is not returned piece by piece; a new claim
        // starts again from 0. The packet goes back with the address filled in and the size as
        // requested, not rounded.
        q.Address = Ultra.NextFree;
        gf1_packet::Store(q, p.Parameters);
        Ultra.NextFree += static_cast<uint32_t>(size);
        Ultra.Counters.MemoryUsed = Ultra.NextFree;
        p.UsedParameters<gf1_packet::AllocMemory>();
        return NO_ERROR;
    }
    case GF1_SET_UPLOAD: {
        gf1_packet::Upload q;
        if (!p.ReadParameters(q)) return ERROR_INVALID_PARAMETER;
        if (q.Address >= Ultra.DramSize) return ERROR_INVALID_PARAMETER;
        Ultra.UploadAddress = q.Address;
        Ultra.UploadSet = true;
        p.UsedParameters<gf1_packet::Upload>();
        return NO_ERROR;
    }
    case GF1_START_TIMER: {
        gf1_packet::StartTimer q;
        // A count of 0 would make the timer's period zero, and the tick count divides by that
        // period. A count of 62 gives 19.84 ms.
        if (!p.ReadParameters(q) || q.Timer != 2 || q.Count == 0) return ERROR_INVALID_PARAMETER;
        ultra1::StartTimer(q.Count);
        p.UsedParameters<gf1_packet::StartTimer>();
        return NO_ERROR;
    }
    case GF1_STOP_TIMER: {
        gf1_packet::StopTimer q;
        if (!p.ReadData(q) || q.Timer != 2) return ERROR_INVALID_PARAMETER;
        ultra1::StopTimer();
        p.UsedData<gf1_packet::StopTimer>();
        return NO_ERROR;
    }
    default: return VoiceRequest(function, p);
    }
}

static APIRET IOCtl(HFILE handle, ULONG category, ULONG function, void* parameters, ULONG parametersMax,
                    ULONG* parametersLength, void* data, ULONG dataMax, ULONG* dataLength) {
    if (category != GF1_CATEGORY) return ERROR_INVALID_FUNCTION;
    const Packets p{static_cast<uint8_t*>(parameters), parametersMax, parametersLength,
                    static_cast<uint8_t*>(data), dataMax, dataLength};
    std::unique_lock<std::mutex> lock(Ultra.Lock);
    if (!Ultra.Installed) return ERROR_INVALID_HANDLE;
    if (function < std::size(Ultra.Counters.Requests)) ++Ultra.Counters.Requests[function];
    // Waiting is handled here because WaitTimer needs the lock object itself: it lets go of the
    // lock while it blocks, so that other requests can still get in. It fails when no timer runs
    // or the timer is stopped during the wait.
    if (function == GF1_WAIT_TIMER) {
        if (Ultra.Owner != handle) return ERROR_ACCESS_DENIED;
        return ultra1::WaitTimer(lock) ? NO_ERROR : ERROR_INVALID_FUNCTION;
    }
    return Request(handle, function, p);
}

static APIRET Write(HFILE handle, const void* buffer, ULONG count, ULONG* written) {
    std::lock_guard<std::mutex> lock(Ultra.Lock);
    if (!Ultra.Installed || Ultra.Owner != handle || !Ultra.UploadSet) return ERROR_ACCESS_DENIED;
    // An upload that would run past the end of card memory is refused whole, before a byte is
    // written. The upload address never exceeds the memory size, so the subtraction cannot wrap.
    if (count > Ultra.DramSize - Ultra.UploadAddress) return ERROR_WRITE_FAULT;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t address = Ultra.UploadAddress;
    int32_t bank = -1;
    for (ULONG i = 0; i < count; ++i, ++address) {
        Write16(0x43, static_cast<uint16_t>(address));
        // The upper address bits are written only when they change: going from 0x1FFFF to 0x20000
        // writes bank 2. Starting from -1 forces the write for the first byte.
        if (static_cast<int32_t>(address >> 16) != bank) {
            bank = static_cast<int32_t>(address >> 16);
            Write8(0x44, static_cast<uint8_t>(bank));
        }
        machine::Out8(Port(0x107), bytes[i]);
    }
    // The next DosWrite carries on here, so a sample can be sent in several pieces after one
    // GF1_SET_UPLOAD.
    Ultra.UploadAddress = address;
    ++Ultra.Counters.Writes;
    if (count > Ultra.Counters.LargestWrite) Ultra.Counters.LargestWrite = count;
    if (written != nullptr) *written = count;
    return NO_ERROR;
}

// Opening gives no right to the card; that takes GF1_CLAIM on the handle.
static APIRET Open(HFILE) {
    std::lock_guard<std::mutex> lock(Ultra.Lock);
    return Ultra.Installed ? NO_ERROR : ERROR_FILE_NOT_FOUND;
}

// Closing the owner's handle gives the card up.
static void Close(HFILE handle) {
    std::lock_guard<std::mutex> lock(Ultra.Lock);
    if (!Ultra.Installed || Ultra.Owner != handle) return;
    ultra1::StopTimer();
    ResetCard();
    Ultra.Owner = 0;
}

static const DeviceDriver Ultra1Driver = {"ULTRA1$", Open, Close, IOCtl, Write};

// Revisions outside both ranges, such as 4 or 16, are reported as type 1.
uint8_t Ultra1CardTypeFor(uint8_t boardRevision) {
    if (boardRevision >= 5 && boardRevision <= 9) return 3;  // ICS2101 mixer
    if (boardRevision >= 10 && boardRevision <= 15) return 4;  // CS4231 codec
    return 1;
}

bool Ultra1Install(uint16_t port, uint32_t memoryKb, uint8_t cardType, uint16_t version) {
    // Removal comes first, so a failed install leaves no driver behind. It takes the lock itself
    // and must therefore run before the lock is taken below.
    Ultra1Remove();
    const machine::Gf1State card = machine::Gf1Snapshot();
    if (!card.Present || card.Port != port) return false;
    {
        std::lock_guard<std::mutex> lock(Ultra.Lock);
        Ultra.Installed = true;
        Ultra.Port = port;
        Ultra.DramSize = card.DramSize;
        Ultra.MemoryKb = memoryKb;
        Ultra.CardType = cardType;
        Ultra.Version = version;
        Ultra.Owner = 0;
        Ultra.NextFree = 0;
        Ultra.UploadSet = false;
        // WaitTimer compares these two to tell whether a tick is new, so they are reset together.
        Ultra.Ticks = Ultra.WaiterSeen = 0;
        Ultra.Waiting = false;
        Ultra.Counters = Ultra1State{};
        ResetCard();
    }
    // The state is complete and the lock released before the driver is made reachable.
    return InstallDriver(&Ultra1Driver);
}

void Ultra1Remove() {
    RemoveDriver(&Ultra1Driver);
    std::lock_guard<std::mutex> lock(Ultra.Lock);
    if (!Ultra.Installed) return;
    ultra1::StopTimer();
    // Cleared under the lock, so a waiter that wakes finds the driver gone and leaves its wait.
    Ultra.Installed = false;
    Ultra.Owner = 0;
    Ultra.TickArrived.notify_all();
}

Ultra1State Ultra1Snapshot() {
    std::lock_guard<std::mutex> lock(Ultra.Lock);
    Ultra1State s = Ultra.Counters;
    s.Installed = Ultra.Installed;
    s.Claimed = Ultra.Owner != 0;
    s.OutputEnabled = Ultra.OutputEnabled;
    s.TimerRunning = Ultra.TimerRunning;
    s.TimerCount = Ultra.TimerCount;
    s.MemoryUsed = Ultra.NextFree;
    // In real time ticks are counted only on demand, so the count is brought up to date before it
    // is copied.
    ultra1::CountTicks();
    s.Ticks = Ultra.Ticks;
    return s;
}

}  // namespace os2emu
