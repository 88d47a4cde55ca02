// Output: the player thread woken by the card's timer 2, and the voice updates sent to the
// kernel driver one value per request.
#include <atomic>
#include <string>

#include "core/platform.h"
#include "core/rules.h"
#include "devices/os2/interwave.h"
#include "platform/console/console.h"
#include "platform/os2/ultra1.h"
#include "player/player.h"

uint16_t Gf1VoiceCount = 0;
TID Gf1ThreadId = 0;
bool Gf1StopRequested = false;
ZSS_PeriodicRoutine Gf1Routine = nullptr;

static constexpr const char* DeviceName = "OS/2 GF1/Interwave Driver";
static constexpr uint8_t TimerCount = 22;
static constexpr uint8_t VolumeRate = 47;

static void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
static void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Gf1VoicesFor(uint32_t activeVoices) {
    if (activeVoices > 32) return 32;
    if (activeVoices < 14) return 14;
    return static_cast<uint16_t>(activeVoices);
}

static bool StopRequested() { return std::atomic_ref<bool>(Gf1StopRequested).load(std::memory_order_acquire); }

void Gf1PlayerThread(ULONG) {
    TickStep = GF1_TICK_STEP;
    uint8_t timer[3] = {};
    Put16(timer, 2);
    timer[2] = TimerCount;
    Gf1Request(GF1_START_TIMER, timer, sizeof timer, nullptr, 0);
    do {
        // The program's thread changes the order position under the interrupt flag.
        ZSS_DisableInterrupts();
        Gf1Routine();
        ZSS_EnableInterrupts();
        // A timer that no longer runs cannot wake this thread: it ends rather than spins.
        if (Gf1Request(GF1_WAIT_TIMER, nullptr, 0, nullptr, 0) != NO_ERROR) break;
    } while (!StopRequested());
    uint8_t number[4] = {};
    Put32(number, 2);
    Gf1Request(GF1_STOP_TIMER, nullptr, 0, number, sizeof number);
}

bool Gf1StartOutput(ZSS_PeriodicRoutine routine) {
    Gf1VoiceCount = Gf1VoicesFor(ZSS_ActiveVoices);
    uint8_t voices[4] = {};
    Put32(voices, Gf1VoiceCount);
    Gf1Request(GF1_SET_VOICES, nullptr, 0, voices, sizeof voices);
    Gf1Request(GF1_ENABLE_OUTPUT, nullptr, 0, nullptr, 0);
    Gf1StopRequested = false;
    Gf1Routine = routine;
    if (DosCreateThread(&Gf1ThreadId, Gf1PlayerThread, 0, 0, 8192) != NO_ERROR) {
        ZSS_WriteLine(std::string("DEV_FAIL: ERROR! Failed to start ") + DeviceName + " output!");
        return false;
    }
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, Gf1ThreadId);
    ZSS_WriteLine(std::string("DEV_INIT: Starting ") + DeviceName + " output...");
    return true;
}

bool Gf1StopOutput(ZSS_PeriodicRoutine) {
    Gf1Request(GF1_DISABLE_OUTPUT, nullptr, 0, nullptr, 0);
    std::atomic_ref<bool>(Gf1StopRequested).store(true, std::memory_order_release);
    DosWaitThread(&Gf1ThreadId, DCWW_WAIT);
    ZSS_WriteLine(std::string("DEV_INIT: ") + DeviceName + " output stopped.");
    return true;
}

static void StartVoice(uint16_t index, ZSS_Voice& v) {
    const ZSS_Sample* s = v.Sample;
    // A sample the card refused has no memory to play from.
    if (s == nullptr || (s->DeviceData == 0 && s != Gf1FirstSample)) return;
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
        if (v.StartOffset > n - 1) v.StartOffset = ls;
        end = le > 0 && a + le - 1 < last ? a + le - 1 : last;
    }
    uint8_t p[15] = {};
    Put16(p, index);
    Put32(p + 2, a + v.StartOffset);
    Put32(p + 6, a + ls);
    Put32(p + 10, end);
    p[14] = s->Flags & 24;
    Gf1Request(GF1_START_VOICE, p, sizeof p, nullptr, 0);
}

void Gf1UpdateVoices() {
    ZSS_Voice* const voices = ZSS_VoiceTable;
    if (voices == nullptr) return;
    const uint16_t count = Gf1VoiceCount <= ZSS_MAX_VOICES ? Gf1VoiceCount : ZSS_MAX_VOICES;
    for (uint16_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        if ((v.Flags & ZSS_VF_ACTIVE) && (v.Flags & ZSS_VF_STOP)) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_STOP);
            uint8_t voice[2];
            Put16(voice, i);
            Gf1Request(GF1_STOP_VOICE, nullptr, 0, voice, sizeof voice);
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        ZSS_Voice& v = voices[i];
        if (!(v.Flags & ZSS_VF_ACTIVE) || (v.Flags & ~ZSS_VF_ACTIVE) == 0) continue;
        if (v.Flags & ZSS_VF_START) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_START);
            StartVoice(i, v);
        }
        if (v.Flags & ZSS_VF_PANNING) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_PANNING);
            uint8_t p[3] = {};
            Put16(p, i);
            p[2] = static_cast<uint8_t>(v.FinalPanning / 16);
            Gf1Request(GF1_SET_BALANCE, p, sizeof p, nullptr, 0);
        }
        if (v.Flags & ZSS_VF_VOLUME) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_VOLUME);
            uint8_t p[6] = {};
            Put16(p, i);
            Put16(p + 2, static_cast<uint16_t>(v.FinalVolume * 4));
            p[4] = VolumeRate;
            p[5] = 0;
            Gf1Request(GF1_SET_VOLUME, p, sizeof p, nullptr, 0);
        }
        if (v.Flags & ZSS_VF_FREQUENCY) {
            ZSS_ClearVoiceFlags(v, ZSS_VF_FREQUENCY);
            uint8_t p[6] = {};
            Put16(p, i);
            Put32(p + 2, v.Frequency);
            Gf1Request(GF1_SET_FREQUENCY, p, sizeof p, nullptr, 0);
        }
        uint8_t state[2];
        Put16(state, i);
        Gf1Request(GF1_VOICE_STOPPED, nullptr, 0, state, sizeof state);
        if ((state[0] | state[1] << 8) > 0) ZSS_ClearVoiceFlags(v, ZSS_VF_ACTIVE);
    }
}
