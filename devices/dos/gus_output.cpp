// Output: the voice count and rate, the 140 Hz timer, and the voice updates on the card.
#include "core/engine.h"
#include "core/rules.h"
#include "devices/dos/gus.h"
#include "devices/dos/timer.h"
#include "platform/console/console.h"
#include "player/player.h"

// Turns the player's voice flags and final levels into register writes on the card, which plays
// the samples itself. Starting fixes the voice count, and that count fixes the output rate by
// which frequencies are scaled later. Each update makes three passes: request stops, wait for the
// fades, then apply starts, panning, volume and frequency. Voice registers belong to the voice
// selected last, so the ramp and start helpers rely on the update selecting it first.
static constexpr uint32_t Gf1Clock = 617400;
static constexpr uint16_t DirectLimit = 0x40;  // smaller volume steps are written at once
// A ramp's bounds hold the upper 8 of the volume's 12 bits; a stop fades over the whole range.
static constexpr uint8_t LowestRampBound = 0x04;
static constexpr uint8_t HighestRampBound = 0xFC;

// Fewer voices give a higher rate: 617400 / 14 is 44100 Hz, 617400 / 32 is 19293 Hz.
uint32_t ZSS_GusRateForVoices(uint32_t voices) { return Gf1Clock / voices; }

bool ZSS_GusStart(ZSS_PeriodicRoutine routine) {
    uint16_t voices = ZSS_Voices().Active;
    if (voices > ZSS_GUS_MAX_VOICES) voices = ZSS_GUS_MAX_VOICES;
    if (voices < ZSS_GUS_MIN_VOICES) voices = ZSS_GUS_MIN_VOICES;
    ZSS_GusVoices = voices;
    ZSS_GusWrite8(ZSS_GusRegister::ActiveVoices, static_cast<uint8_t>(ZSS_GUS_VOICES_BASE + voices - 1));
    ZSS_GusOutputRate = ZSS_GusRateForVoices(voices);
    // Set before the timer can fire: its first run already plays a tick.
    ZSS_Player().TickStep = ZSS_GUS_TIMER_PERIOD;
    if (ZSS_InstallTimer(routine, ZSS_GUS_TIMER_PERIOD)) {
        ZSS_WriteLine("DEV_INIT: Starting Gravis Ultrasound output...");
        return true;
    }
    ZSS_WriteLine("DEV_FAIL: ERROR! Failed to start Gravis Ultrasound output!");
    return false;
}

bool ZSS_GusStop(ZSS_PeriodicRoutine routine) {
    // The timer is removed first so that no tick writes to the card during the reset below.
    const bool removed = ZSS_RemoveTimer(routine);
    // Silences every voice and gives up all card memory.
    ZSS_GusInit();
    ZSS_WriteLine("DEV_INIT: Gravis Ultrasound output stopped.");
    return removed;
}

// Glides the selected voice from its present volume to target, both on the 12-bit scale, as a
// large jump would click. From 3000 to 2000 the bounds are 2000 / 16 = 125 and 3000 / 16 = 187,
// walked downwards. The bounds drop the low four bits, so a ramp ends on a multiple of 16.
void ZSS_GusRampVolume(uint16_t target) {
    const uint16_t current = static_cast<uint16_t>(ZSS_GusRead16(ZSS_GusRegister::ReadVolume) / 16);
    uint16_t low = current, high = target;
    uint8_t direction = 0;
    if (target < current) {
        low = target;
        high = current;
        direction = ZSS_GUS_DECREASING;
    }
    if (high - low == 0) return;
    if (high - low < DirectLimit) {
        ZSS_GusWrite16(ZSS_GusRegister::Volume, static_cast<uint16_t>(target * 16));
        return;
    }
    if (low < LowestRampBound * 16) low = LowestRampBound * 16;
    if (high > HighestRampBound * 16) high = HighestRampBound * 16;
    ZSS_GusWrite8(ZSS_GusRegister::RampStart, static_cast<uint8_t>(low / 16));
    ZSS_GusWrite8(ZSS_GusRegister::RampEnd, static_cast<uint8_t>(high / 16));
    ZSS_GusWrite8Settle(ZSS_GusRegister::RampControl, direction);
}

static uint8_t VoiceMode(uint8_t sampleFlags) {
    return static_cast<uint8_t>(((sampleFlags & ZSS_SMP_LOOP) ? ZSS_GUS_LOOP : 0) |
                                ((sampleFlags & ZSS_SMP_PINGPONG) ? ZSS_GUS_BIDIRECTIONAL : 0));
}

static void StartVoice(ZSS_Voice& v) {
    const ZSS_Sample* s = v.Sample;
    // A sample the card refused has no memory to play from.
    if (s == nullptr || (s->DeviceData == 0 && s != ZSS_GusFirstSample)) return;
    // Lengths are in bytes, but each sample takes one card address: 1000 bytes of 16-bit data at
    // address 4096 make 500 samples, the last at 4595.
    const uint32_t shift = (s->Flags & ZSS_SMP_16BIT) ? 1 : 0;
    const uint32_t len = s->Length >> shift, loopStart = s->LoopStart >> shift, loopEnd = s->LoopEnd >> shift;
    if (len == 0) return;
    const uint32_t base = static_cast<uint32_t>(s->DeviceData);
    const uint32_t end = base + len - 1;
    uint32_t loopEndAddress = end;
    if (s->Flags & (ZSS_SMP_LOOP | ZSS_SMP_PINGPONG)) {
        if (ZSS_Ft2StartStaysSilent(v.StartOffset, loopEnd)) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
            return;
        }
        // An offset past the end enters a looped sample at its loop start.
        if (v.StartOffset > len - 1) v.StartOffset = loopStart;
        // The loop end is exclusive in the sample and inclusive on the card, hence the less one.
        loopEndAddress = base + loopEnd - 1;
        if (loopEndAddress > end) loopEndAddress = end;
    }
    ZSS_GusSetAddress(ZSS_GusRegister::LoopEnd, loopEndAddress);
    ZSS_GusSetAddress(ZSS_GusRegister::LoopStart, base + loopStart);
    ZSS_GusSetAddress(ZSS_GusRegister::Position, base + v.StartOffset);
    // Written last: with no stop bits set it starts the voice, so the addresses must already be in
    // place.
    ZSS_GusWrite8Settle(ZSS_GusRegister::VoiceControl, VoiceMode(s->Flags));
}

void ZSS_GusUpdateVoices() {
    ZSS_Voice* const voices = ZSS_Voices().Table;
    if (voices == nullptr) return;
    const uint32_t count = ZSS_GusVoices <= ZSS_MAX_VOICES ? ZSS_GusVoices : ZSS_MAX_VOICES;

    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        // All stops are requested before any waiting, so the fades run side by side instead of one
        // after another.
        if ((v.Flags & ZSS_VF_ACTIVE) && (v.Flags & ZSS_VF_STOP)) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_STOP);
            ZSS_GusSelectVoice(static_cast<uint8_t>(i));
            ZSS_GusWrite8Settle(ZSS_GusRegister::VoiceControl, ZSS_GUS_STOPPED | ZSS_GUS_STOP);
            ZSS_GusWrite8(ZSS_GusRegister::RampStart, LowestRampBound);
            ZSS_GusWrite8(ZSS_GusRegister::RampEnd, HighestRampBound);
            ZSS_GusWrite8Settle(ZSS_GusRegister::RampControl, ZSS_GUS_DECREASING);
        }
    }

    // Stopped voices fade out before anything restarts on them. The card's ramps end by
    // themselves, so this wait is bounded by the longest ramp.
    for (uint32_t i = 0; i < count; ++i) {
        ZSS_GusSelectVoice(static_cast<uint8_t>(i));
        while ((ZSS_GusRead8(ZSS_GusRegister::ReadRampControl) & ZSS_GUS_STOPPED) == 0) {
        }
    }

    for (uint32_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        ZSS_GusSelectVoice(static_cast<uint8_t>(i));
        if (!(v.Flags & ZSS_VF_ACTIVE) || (v.Flags & ~ZSS_VF_ACTIVE) == 0) continue;
        if (v.Flags & ZSS_VF_START) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_START);
            StartVoice(v);
        }
        if (v.Flags & ZSS_VF_PANNING) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_PANNING);
            ZSS_GusWrite8(ZSS_GusRegister::Panning, static_cast<uint8_t>(v.FinalPanning / 16));
        }
        if (v.Flags & ZSS_VF_VOLUME) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_VOLUME);
            // Four table steps per volume unit: 64 reads entry 256, and 128 or more reads the
            // last, 512.
            const uint32_t index = v.FinalVolume * 4u;
            ZSS_GusRampVolume(ZSS_GusVolumeTable[index <= 512 ? index : 512]);
        }
        if (v.Flags & ZSS_VF_FREQUENCY) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_FREQUENCY);
            const uint64_t rate = ZSS_GusOutputRate != 0 ? ZSS_GusOutputRate : 44100;
            // On this scale 1024 advances one sample per output step, and the lowest bit stays 0:
            // 22050 at a rate of 44100 gives 512. In 32 bits the product would overflow from
            // 8388608 Hz.
            const uint64_t fc = 2 * ((uint64_t{v.Frequency} * 512 + rate / 2) / rate);
            // Past the register's range the voice stays at its highest pitch rather than wrapping.
            ZSS_GusWrite16(ZSS_GusRegister::Frequency, static_cast<uint16_t>(fc < 0xFFFE ? fc : 0xFFFE));
        }
        // A voice that has run to its end, or whose start was skipped while it stood still, loses
        // its active flag here.
        if (ZSS_GusRead8(ZSS_GusRegister::ReadVoiceControl) & ZSS_GUS_STOPPED) ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
    }
}
