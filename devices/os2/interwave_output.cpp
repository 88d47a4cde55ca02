// Output: the player thread woken by the card's timer 2, and the voice updates sent to the
// kernel driver one value per request.
#include <atomic>
#include <string>

#include "core/engine.h"
#include "core/platform.h"
#include "core/rules.h"
#include "devices/os2/interwave.h"
#include "platform/console/console.h"
#include "platform/os2/ultra1.h"
#include "player/player.h"

// Voice count last asked of the card, 14 to 32 once Gf1StartOutput has run. Until then it is 0, so
// Gf1UpdateVoices visits no voice.
uint16_t Gf1VoiceCount = 0;
TID Gf1ThreadId = 0;
// Shared by the player thread and the thread that stops it, hence the atomic_ref for those
// accesses. The plain write in Gf1StartOutput comes before the new thread exists.
bool Gf1StopRequested = false;
ZSS_PeriodicRoutine Gf1Routine = nullptr;

static constexpr uint16_t PlayerTimer = 2;
static constexpr uint8_t TimerCount = 22;
static constexpr uint8_t VolumeRate = 47;

// Clamps to the range 14 to 32: 8 active voices give 14, 20 stay 20 and 40 give 32.
uint16_t Gf1VoicesFor(uint32_t activeVoices) {
    if (activeVoices > 32) return 32;
    if (activeVoices < 14) return 14;
    return static_cast<uint16_t>(activeVoices);
}

static bool StopRequested() { return std::atomic_ref<bool>(Gf1StopRequested).load(std::memory_order_acquire); }

// The routine runs once before the first timer wait, then once after each successful wait that
// finds no stop request. The flag is read only when a wait returns, and both ways out of the loop
// stop the timer.
void Gf1PlayerThread(ULONG) {
    ZSS_Player().TickStep = GF1_TICK_STEP;
    gf1_packet::StartTimer start{PlayerTimer, TimerCount};
    Gf1RequestParameters(GF1_START_TIMER, start);
    do {
        // The program's thread changes the order position under the interrupt flag.
        ZSS_DisableInterrupts();
        Gf1Routine();
        ZSS_EnableInterrupts();
        // A timer that no longer runs cannot wake this thread: it ends rather than spins.
        if (Gf1Request(GF1_WAIT_TIMER, nullptr, 0, nullptr, 0) != NO_ERROR) break;
    } while (!StopRequested());
    gf1_packet::StopTimer stop{PlayerTimer};
    Gf1RequestData(GF1_STOP_TIMER, stop);
}

bool Gf1StartOutput(ZSS_PeriodicRoutine routine) {
    Gf1VoiceCount = Gf1VoicesFor(ZSS_Voices().Active);
    gf1_packet::Voices voices{Gf1VoiceCount};
    Gf1RequestData(GF1_SET_VOICES, voices);
    Gf1Request(GF1_ENABLE_OUTPUT, nullptr, 0, nullptr, 0);
    // The flag and the routine must be set before DosCreateThread, because the new thread reads
    // both. A flag still true from an earlier stop would end it after one pass.
    Gf1StopRequested = false;
    Gf1Routine = routine;
    if (DosCreateThread(&Gf1ThreadId, Gf1PlayerThread, 0, 0, 8192) != NO_ERROR) {
        ZSS_WriteLine(std::string("DEV_FAIL: ERROR! Failed to start ") + GF1_DEVICE_NAME + " output!");
        return false;
    }
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, Gf1ThreadId);
    ZSS_WriteLine(std::string("DEV_INIT: Starting ") + GF1_DEVICE_NAME + " output...");
    return true;
}

bool Gf1StopOutput(ZSS_PeriodicRoutine) {
    Gf1Request(GF1_DISABLE_OUTPUT, nullptr, 0, nullptr, 0);
    std::atomic_ref<bool>(Gf1StopRequested).store(true, std::memory_order_release);
    // The thread may still be inside the routine or a timer wait; waiting here lets it finish and
    // stop the timer before the caller goes on.
    DosWaitThread(&Gf1ThreadId, DCWW_WAIT);
    ZSS_WriteLine(std::string("DEV_INIT: ") + GF1_DEVICE_NAME + " output stopped.");
    return true;
}

static void StartVoice(uint16_t index, ZSS_Voice& v) {
    // A DeviceData of 0 can mean a failed upload or a sample that really lies at card address 0.
    // Gf1FirstSample tells the two apart.
    const ZSS_Sample* s = v.Sample;
    // A sample the card refused has no memory to play from.
    if (s == nullptr || (s->DeviceData == 0 && s != Gf1FirstSample)) return;
    // Lengths and loop points are in bytes, but the card holds one byte per point even for 16-bit
    // samples. A 16-bit Length of 1000 is therefore 500 points.
    const uint32_t shift = (s->Flags & ZSS_SMP_16BIT) ? 1 : 0;
    const uint32_t n = s->Length >> shift, ls = s->LoopStart >> shift, le = s->LoopEnd >> shift;
    // A sample without points has no card memory of its own to play.
    if (n == 0) return;
    const uint32_t a = static_cast<uint32_t>(s->DeviceData);
    const uint32_t last = a + n - 1;
    uint32_t end = last;
    if (s->Flags & ZSS_SMP_LOOP) {
        if (ZSS_Ft2StartStaysSilent(v.StartOffset, le)) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
            return;
        }
        // In a looped sample, an offset past the last point starts at the loop start instead.
        if (v.StartOffset > n - 1) v.StartOffset = ls;
        // The loop end is exclusive, the card address inclusive: with a = 1000 and le = 400, end
        // is 1399. A loop end of 0, or one past the sample, falls back to its last point.
        end = le > 0 && a + le - 1 < last ? a + le - 1 : last;
    }
    gf1_packet::StartVoice start{index, a + v.StartOffset, a + ls, end,
                                 static_cast<uint8_t>(s->Flags & (ZSS_SMP_LOOP | ZSS_SMP_PINGPONG))};
    Gf1RequestParameters(GF1_START_VOICE, start);
}

// Sends pending voice changes in two passes, so that stops for all voices go out before the first
// start. Each flag is cleared before its request and the result is ignored, so a failed request is
// not repeated.
void Gf1UpdateVoices() {
    ZSS_Voice* const voices = ZSS_Voices().Table;
    if (voices == nullptr) return;
    const uint16_t count = Gf1VoiceCount <= ZSS_MAX_VOICES ? Gf1VoiceCount : ZSS_MAX_VOICES;
    for (uint16_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        if ((v.Flags & ZSS_VF_ACTIVE) && (v.Flags & ZSS_VF_STOP)) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_STOP);
            gf1_packet::StopVoice stop{i};
            Gf1RequestData(GF1_STOP_VOICE, stop);
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        // An active voice with no pending change is skipped, which also skips the query below for
        // whether it has stopped.
        if (!(v.Flags & ZSS_VF_ACTIVE) || (v.Flags & ~ZSS_VF_ACTIVE) == 0) continue;
        if (v.Flags & ZSS_VF_START) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_START);
            StartVoice(i, v);
        }
        if (v.Flags & ZSS_VF_PANNING) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_PANNING);
            gf1_packet::Balance balance{i, static_cast<uint8_t>(v.FinalPanning / 16)};
            Gf1RequestParameters(GF1_SET_BALANCE, balance);
        }
        if (v.Flags & ZSS_VF_VOLUME) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_VOLUME);
            gf1_packet::Volume volume{i, static_cast<uint16_t>(v.FinalVolume * 4), VolumeRate, 0};
            Gf1RequestParameters(GF1_SET_VOLUME, volume);
        }
        if (v.Flags & ZSS_VF_FREQUENCY) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_FREQUENCY);
            gf1_packet::Frequency frequency{i, v.Frequency};
            Gf1RequestParameters(GF1_SET_FREQUENCY, frequency);
        }
        gf1_packet::VoiceStopped state{i};
        Gf1RequestData(GF1_VOICE_STOPPED, state);
        if (state.Value > 0) ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
    }
}
