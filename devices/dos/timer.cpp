// The handler runs on the machine's event thread while the program's thread installs and removes
// routines. A slot's Active flag and the divisor are the two things the program writes while the
// handler may run (interrupts enabled), so they go through atomic_ref: the release store of
// Active publishes the slot's other fields, exactly the "written last" rule of a real PC.
#include "devices/dos/timer.h"

#include <atomic>

#include "core/platform.h"
#include "devices/dos/irq.h"
#include "platform/dos/bios.h"
#include "platform/dos/dpmi.h"
#include "platform/dos/ports.h"
#include "platform/dos/selectors.h"

ZSS_TimerSlot ZSS_TimerSlots[ZSS_TIMER_SLOTS];
uint32_t ZSS_TimerDivisor = 0;
uint32_t ZSS_BiosClockRemainder = 0;
bool ZSS_TimerHooked = false;
ZSS_ProtectedVector ZSS_TimerSavedVector = {0, 0};

static constexpr uint8_t TimerVector = 0x08;
static constexpr uint8_t TimerIrq = 0;
static constexpr uint16_t PitChannel0 = 0x40;
static constexpr uint16_t PitCommand = 0x43;
// Channel 0, low byte then high byte, mode 3 (square wave), binary count.
static constexpr uint8_t PitChannel0SquareWave = 0x36;
// The BIOS data area: segment 40h.
static constexpr uint32_t BiosDataArea = 0x400;
static constexpr uint32_t BiosDataSize = 0x100;
static constexpr uint32_t BiosDivisor = 65536;
// Host code has no symbol for a function's end; one page covers either routine.
static constexpr uint32_t CodeLockSize = 4096;

// The handler's own copy, locked with the slot table, so it needs nothing unlocked to reach the
// BIOS data area.
static uint16_t TimerConventionalSelector = 0;

static bool SlotActive(const ZSS_TimerSlot& slot) {
    return std::atomic_ref<bool>(const_cast<bool&>(slot.Active)).load(std::memory_order_acquire);
}

static void SetSlotActive(ZSS_TimerSlot& slot, bool active) {
    std::atomic_ref<bool>(slot.Active).store(active, std::memory_order_release);
}

static uint32_t CurrentDivisor() {
    return std::atomic_ref<uint32_t>(ZSS_TimerDivisor).load(std::memory_order_relaxed);
}

static void StoreDivisor(uint32_t divisor) {
    std::atomic_ref<uint32_t>(ZSS_TimerDivisor).store(divisor, std::memory_order_relaxed);
}

static void TimerDispatch() {
    uint32_t divisor = CurrentDivisor();
    for (ZSS_TimerSlot& slot : ZSS_TimerSlots) {
        if (!SlotActive(slot)) continue;
        slot.Elapsed += divisor;
        if (slot.Elapsed > slot.Period) {
            slot.Elapsed -= slot.Period;
            slot.Routine();
        }
    }
}

static void AdvanceBiosClock(uint32_t divisor) {
    ZSS_BiosClockRemainder += divisor;
    if (ZSS_BiosClockRemainder < BiosDivisor) return;
    ZSS_BiosClockRemainder -= BiosDivisor;
    uint8_t* bda = ZSS_SelectorAddress(TimerConventionalSelector, BiosDataArea, BiosDataSize);
    if (bda == nullptr) return;
    uint8_t* count = bda + (ZSS_BIOS_TICK_COUNT - BiosDataArea);
    uint32_t ticks = static_cast<uint32_t>(count[0] | (count[1] << 8) | (count[2] << 16)) |
                     (static_cast<uint32_t>(count[3]) << 24);
    ++ticks;
    if (ticks == ZSS_BIOS_TICKS_PER_DAY) {
        ticks = 0;
        bda[ZSS_BIOS_DAY_ROLLOVER - BiosDataArea] = 1;
    }
    for (int i = 0; i < 4; ++i) count[i] = static_cast<uint8_t>(ticks >> (8 * i));
}

// Entered with interrupts disabled. Under the emulation the registers and the DS/ES/FS loads
// need no code: the handler is an ordinary function and reaches memory through the selector.
void ZSS_TimerInterrupt() {
    TimerDispatch();
    AdvanceBiosClock(CurrentDivisor());
    ZSS_EndOfInterrupt(TimerIrq);
}

// The four regions the handler touches.
struct LockedRegion {
    uintptr_t Linear;
    uint32_t Size;
};

static void HandlerRegions(LockedRegion regions[4]) {
    uintptr_t code = 0, data = 0;
    ZSS_DpmiGetSegmentBase(ZSS_CodeSelector(), &code);
    ZSS_DpmiGetSegmentBase(ZSS_DataSelector(), &data);
    regions[0] = {data + reinterpret_cast<uintptr_t>(ZSS_TimerSlots), sizeof(ZSS_TimerSlots)};
    regions[1] = {data + reinterpret_cast<uintptr_t>(&TimerConventionalSelector), sizeof(TimerConventionalSelector)};
    regions[2] = {code + reinterpret_cast<uintptr_t>(&ZSS_TimerInterrupt), CodeLockSize};
    regions[3] = {code + reinterpret_cast<uintptr_t>(&TimerDispatch), CodeLockSize};
}

uint32_t ZSS_FastestTimerPeriod() {
    uint32_t fastest = BiosDivisor;
    for (const ZSS_TimerSlot& slot : ZSS_TimerSlots)
        if (SlotActive(slot) && slot.Period < fastest) fastest = slot.Period;
    return fastest;
}

void ZSS_SetTimerDivisor(uint32_t divisor) {
    if (divisor == CurrentDivisor()) return;
    ZSS_DisableInterrupts();
    ZSS_PortOut8(PitCommand, PitChannel0SquareWave);
    ZSS_PortOut8(PitChannel0, static_cast<uint8_t>(divisor));
    ZSS_PortOut8(PitChannel0, static_cast<uint8_t>(divisor >> 8));
    // Stored before interrupts come back: an IRQ 0 right after the enable must count the new rate.
    StoreDivisor(divisor);
    ZSS_EnableInterrupts();
}

bool ZSS_InstallTimer(ZSS_PeriodicRoutine routine, uint32_t period) {
    ZSS_TimerSlot* slot = nullptr;
    for (ZSS_TimerSlot& s : ZSS_TimerSlots)
        if (!SlotActive(s)) {
            slot = &s;
            break;
        }
    if (slot == nullptr) return false;
    if (!ZSS_TimerHooked) {
        TimerConventionalSelector = ZSS_ConventionalSelector();
        if (ZSS_RunningUnderDpmi()) {
            LockedRegion regions[4];
            HandlerRegions(regions);
            for (const LockedRegion& r : regions) ZSS_DpmiLockRegion(r.Linear, r.Size);
        }
        ZSS_DpmiGetProtectedVector(TimerVector, &ZSS_TimerSavedVector);
        ZSS_DpmiSetProtectedVector(TimerVector, ZSS_ProgramVector(ZSS_TimerInterrupt));
        ZSS_TimerHooked = true;
    }
    slot->Period = period;
    slot->Elapsed = 0;
    slot->Routine = routine;
    SetSlotActive(*slot, true);
    ZSS_SetTimerDivisor(ZSS_FastestTimerPeriod());
    return true;
}

bool ZSS_RemoveTimer(ZSS_PeriodicRoutine routine) {
    ZSS_DisableInterrupts();
    ZSS_TimerSlot* found = nullptr;
    for (ZSS_TimerSlot& s : ZSS_TimerSlots)
        if (SlotActive(s) && s.Routine == routine) found = &s;  // the last match is the highest slot
    if (found == nullptr) {
        ZSS_EnableInterrupts();
        return false;
    }
    SetSlotActive(*found, false);
    bool anyActive = false;
    for (const ZSS_TimerSlot& s : ZSS_TimerSlots) anyActive = anyActive || SlotActive(s);
    if (!anyActive) {
        // Cleared first so that the BIOS rate is always programmed again.
        StoreDivisor(0);
        ZSS_SetTimerDivisor(BiosDivisor);
        ZSS_DpmiSetProtectedVector(TimerVector, ZSS_TimerSavedVector);
        if (ZSS_RunningUnderDpmi()) {
            LockedRegion regions[4];
            HandlerRegions(regions);
            for (const LockedRegion& r : regions) ZSS_DpmiUnlockRegion(r.Linear, r.Size);
        }
        ZSS_TimerHooked = false;
    }
    ZSS_EnableInterrupts();
    return true;
}
