// Interrupt k after a count is loaded comes at StartNs + k * divisor clock units, computed from
// the start each time so that rounding to nanoseconds never accumulates into drift.
#include "platform/machine/pit.h"

#include <mutex>

#include "platform/machine/clock.h"
#include "platform/machine/pic.h"
#include "platform/machine/port_bus.h"

namespace machine {

namespace {
struct Channel0 {
    bool Counting;
    uint32_t Divisor;
    uint32_t PendingDivisor;  // a count loaded without a new mode word takes over at the next cycle
    uint8_t Access;           // 1 low byte, 2 high byte, 3 low then high
    uint8_t Mode;
    bool WriteHigh;
    uint8_t LowByte;
    bool Latched;
    bool ReadHigh;
    uint16_t LatchValue;
    uint64_t StartNs;
    uint64_t Cycles;  // since StartNs
    uint64_t Interrupts;
    uint32_t EventId;
    uint32_t Generation;  // an event of an earlier generation was cancelled too late: ignore it
};
}  // namespace

// Real time only: a thread woken this late skips the lost interrupts, as a real PC loses them.
static constexpr uint64_t MaxLatenessNs = 200000000;

static std::mutex PitLock;
static Channel0 Pit;

static uint64_t CycleTime() {
    return Pit.StartNs + ClockUnitsToNs((Pit.Cycles + 1) * Pit.Divisor);
}

static void PitEvent(void* context);

static void ScheduleNext() {
    Pit.EventId = ScheduleTimerAt(CycleTime(), PitEvent,
                                        reinterpret_cast<void*>(static_cast<uintptr_t>(Pit.Generation)));
}

static void PitEvent(void* context) {
    {
        std::lock_guard<std::mutex> lock(PitLock);
        if (!Pit.Counting || static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)) != Pit.Generation)
            return;
        uint64_t at = CycleTime();
        ++Pit.Interrupts;
        ++Pit.Cycles;
        if (Pit.PendingDivisor != 0) {
            Pit.StartNs = at;
            Pit.Cycles = 0;
            Pit.Divisor = Pit.PendingDivisor;
            Pit.PendingDivisor = 0;
        }
        if (!FastTime()) {
            uint64_t now = TimeNs();
            if (now > CycleTime() + MaxLatenessNs) {
                Pit.StartNs = now;
                Pit.Cycles = 0;
            }
        }
        ScheduleNext();
    }
    PicRaise(0);
}

static void StopCounting() {
    if (Pit.EventId != 0) Cancel(Pit.EventId);
    Pit.EventId = 0;
    Pit.Counting = false;
    ++Pit.Generation;
}

static void Load(uint32_t count) {
    uint32_t divisor = count == 0 ? 65536 : count;
    if (Pit.Counting) {
        Pit.PendingDivisor = divisor;
        return;
    }
    Pit.Divisor = divisor;
    Pit.PendingDivisor = 0;
    Pit.StartNs = TimeNs();
    Pit.Cycles = 0;
    Pit.Counting = true;
    ScheduleNext();
}

static uint16_t CurrentCount() {
    if (!Pit.Counting) return 0;
    uint64_t now = TimeNs();
    uint64_t elapsed = now > Pit.StartNs ? now - Pit.StartNs : 0;
    uint64_t units = static_cast<uint64_t>(static_cast<unsigned __int128>(elapsed) * PIT_CLOCK_RATE / 1000000000u);
    return static_cast<uint16_t>(Pit.Divisor - units % Pit.Divisor);
}

static uint8_t PitIn(void*, uint16_t port) {
    if (port != 0x40) return 0xFF;
    std::lock_guard<std::mutex> lock(PitLock);
    uint16_t value = Pit.Latched ? Pit.LatchValue : CurrentCount();
    if (Pit.Access == 1) {
        Pit.Latched = false;
        return static_cast<uint8_t>(value);
    }
    if (Pit.Access == 2) {
        Pit.Latched = false;
        return static_cast<uint8_t>(value >> 8);
    }
    bool high = Pit.ReadHigh;
    Pit.ReadHigh = !Pit.ReadHigh;
    if (high) Pit.Latched = false;
    return static_cast<uint8_t>(high ? value >> 8 : value);
}

static void PitOut(void*, uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> lock(PitLock);
    if (port == 0x43) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 are not wired to anything here
        uint8_t access = (value >> 4) & 3;
        if (access == 0) {
            Pit.LatchValue = CurrentCount();
            Pit.Latched = true;
            Pit.ReadHigh = false;
            return;
        }
        // A mode word stops the channel until the new count is loaded, as on the real part.
        StopCounting();
        Pit.Access = access;
        Pit.Mode = (value >> 1) & 7;
        Pit.WriteHigh = false;
        Pit.ReadHigh = false;
        Pit.Latched = false;
        return;
    }
    if (port != 0x40) return;
    if (Pit.Access == 3) {
        if (!Pit.WriteHigh) {
            Pit.LowByte = value;
            Pit.WriteHigh = true;
            return;
        }
        Pit.WriteHigh = false;
        Load(static_cast<uint32_t>(Pit.LowByte | (value << 8)));
    } else if (Pit.Access == 1) {
        Load(value);
    } else if (Pit.Access == 2) {
        Load(static_cast<uint32_t>(value) << 8);
    }
}

static const PortChip PitPorts = {PitIn, PitOut, nullptr, nullptr};

void PitReset() {
    {
        std::lock_guard<std::mutex> lock(PitLock);
        StopCounting();
        uint32_t generation = Pit.Generation;
        Pit = Channel0{};
        Pit.Generation = generation;
        Pit.Divisor = 65536;
        Pit.Access = 3;
        Pit.Mode = 3;
    }
    ReleasePorts(0x40, 4);
    ClaimPorts(0x40, 4, &PitPorts, nullptr);
}

PitState PitSnapshot() {
    std::lock_guard<std::mutex> lock(PitLock);
    return PitState{Pit.Counting, Pit.Divisor, Pit.Mode, Pit.Interrupts,
                        Pit.Counting ? CycleTime() : 0};
}

}  // namespace machine
