// Preparing a module for playing, starting and stopping output, and the order position.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "core/rules.h"
#include "core/voice.h"
#include "player/player_internal.h"

constexpr uint8_t kProgressMark = 254;
constexpr uint16_t kFallbackBpm = 125;

// Walks every non-empty sample of the module through `hand`, one progress mark each; returns
// how many it refused.
static uint32_t HandSamples(bool (*hand)(ZSS_Sample*)) {
    ZSS_Module* m = ZSS_Player().Module;
    uint32_t count = 0;
    uint32_t refused = 0;
    ZSS_Write("ZSS_PLAY: ");
    uint16_t instruments = m->InstrumentCount > ZSS_MAX_INSTRUMENTS ? static_cast<uint16_t>(ZSS_MAX_INSTRUMENTS)
                                                                   : m->InstrumentCount;
    for (uint16_t i = 0; i < instruments; ++i) {
        ZSS_Instrument* instrument = m->Instruments[i];
        if (instrument == nullptr) continue;
        for (uint16_t s = 0; s < instrument->SampleCount; ++s) {
            ZSS_Sample* sample = ZSS_InstrumentSample(instrument, s);
            if (sample == nullptr || sample->Length == 0) continue;
            if (hand(sample)) {
                ZSS_WriteChar(kProgressMark);
            } else {
                ZSS_Write("!");
                ++refused;
            }
            ZSS_Flush();
            ++count;
        }
    }
    ZSS_Write(" [");
    ZSS_WriteNumber(count);
    ZSS_WriteLine("] - DONE");
    return refused;
}

static void ReleasePlayer() {
    ZSS_PlayerRecord& p = ZSS_Player();
    std::free(p.RowBuffer);
    std::free(p.State);
    p.RowBuffer = nullptr;
    p.State = nullptr;
    p.Module = nullptr;
}

// The state at the song's start: the rest of the record is zero.
static void SetSongStart(ZSS_PlayerState& state, const ZSS_Module& module) {
    ZSS_SetBpm(module.DefaultBpm);
    // The periodic routine never leaves its loop with a period of 0.
    if (state.TickPeriod == 0) ZSS_SetBpm(kFallbackBpm);
    state.Speed = module.DefaultTempo;
    state.Tick = static_cast<uint8_t>(state.Speed - 1);
}

bool ZSS_InitModulePlay(ZSS_Module* module) {
    ZSS_PlayerRecord& p = ZSS_Player();
    // Nothing was prepared for this module, so saying yes would mislead the caller.
    if (p.Running) return false;
    if (!ZSS_IsModule(module)) return false;
    // A second preparation without ZSS_DoneModulePlay replaces the first one's memory.
    ReleasePlayer();
    p.SamplesRefused = 0;
    p.State = static_cast<ZSS_PlayerState*>(std::calloc(1, sizeof(ZSS_PlayerState)));
    if (p.State == nullptr) return false;
    p.Module = module;
    ZSS_ApplyPlayerRules(module->Flags);
    ZSS_WriteLine("ZSS_PLAY: Initializing module player...");
    SetSongStart(*p.State, *module);

    if (module->ChannelCount > ZSS_ROWBUFFER_CHANNELS) {
        ReleasePlayer();
        return false;
    }
    ZSS_SetActiveVoices(module->ChannelCount);

    ZSS_WriteLine("ZSS_PLAY: Loading samples to the player device...");
    p.SamplesRefused = HandSamples(ZSS_LoadSample);
    // After the samples, as the heap has always been laid out for the mixer's loops.
    p.RowBuffer = static_cast<ZSS_RowBufferRow*>(std::malloc(sizeof(ZSS_RowBufferRow) * ZSS_ROWBUFFER_ROWS));
    if (p.RowBuffer == nullptr) {
        HandSamples(ZSS_FreeSample);
        ZSS_ClearVoices();
        ReleasePlayer();
        return false;
    }
    return true;
}

bool ZSS_StartModulePlay() {
    if (ZSS_Player().Running) return false;
    if (ZSS_Player().State == nullptr || !ZSS_IsModule(ZSS_Player().Module)) return false;
    ZSS_Player().SongVolume = 64;
    ZSS_Player().Running = ZSS_StartOutput(ZSS_PlayerTimerTick);
    if (ZSS_Player().Running) ZSS_Player().Module->UseFlags |= ZSS_MOD_PLAYING;
    return ZSS_Player().Running;
}

bool ZSS_StopModulePlay() {
    if (!ZSS_Player().Running) return false;
    bool stopped = ZSS_StopOutput();
    ZSS_Player().Running = false;
    ZSS_Player().Module->UseFlags &= static_cast<uint16_t>(~ZSS_MOD_PLAYING);
    return stopped;
}

bool ZSS_DoneModulePlay() {
    if (ZSS_Player().Running) return false;
    if (ZSS_Player().State == nullptr || ZSS_Player().Module == nullptr) return false;
    ZSS_WriteLine("ZSS_PLAY: Clearing samples from the player device...");
    HandSamples(ZSS_FreeSample);
    // The voices still name samples and instruments of a module that is about to be freed; a
    // later module must not find them, nor a display read them.
    ZSS_ClearVoices();
    ReleasePlayer();
    return true;
}

bool ZSS_RewindModulePlay() {
    ZSS_PlayerRecord& p = ZSS_Player();
    if (p.Running || p.State == nullptr || !ZSS_IsModule(p.Module)) return false;
    // The state at the preparation's start, all zero: the player works only on the module's
    // channels, so the records after them are zero still.
    static_assert(ZSS_ROWBUFFER_CHANNELS <= sizeof(ZSS_PlayerState::Channels) / sizeof(ZSS_PlayerChannel));
    ZSS_PlayerState& s = *p.State;
    const std::size_t channels = ZSS_PlayedChannels();
    std::memset(&s, 0, offsetof(ZSS_PlayerState, Channels) + channels * sizeof(ZSS_PlayerChannel));
    const std::size_t tail = offsetof(ZSS_PlayerState, Channels) + sizeof s.Channels;
    std::memset(reinterpret_cast<uint8_t*>(&s) + tail, 0, sizeof s - tail);
    SetSongStart(s, *p.Module);
    // The voices start empty, as after a preparation; only a channel's muting stays. The player
    // plays only the module's channels' voices (ZSS_SetActiveVoices): the others are never
    // written and stay empty.
    ZSS_Voice* voices = ZSS_Voices().Table;
    if (voices != nullptr) {
        const uint32_t played = ZSS_Voices().Active < ZSS_MAX_VOICES ? ZSS_Voices().Active : ZSS_MAX_VOICES;
        for (uint32_t i = 0; i < played; ++i) {
            const uint8_t muted = voices[i].Mute;
            voices[i] = ZSS_Voice{};
            voices[i].Mute = muted;
        }
    }
    return true;
}

uint16_t ZSS_GetOrderPosition() {
    if (!ZSS_Player().Running) return 0;
    // The periodic routine moves the order on another thread; read it between two of its runs.
    ZSS_DisableInterrupts();
    uint16_t order = ZSS_Player().State->Order;
    ZSS_EnableInterrupts();
    return order;
}

void ZSS_SetOrderPosition(uint16_t position) {
    if (!ZSS_Player().Running) return;
    uint16_t last = ZSS_LastOrder();
    if (position > last) position = last;
    // A row time that saw the break without the jump would restart the current pattern.
    ZSS_DisableInterrupts();
    ZSS_Player().State->BreakRow = 0;
    ZSS_Player().State->JumpOrder = static_cast<int16_t>(position);
    ZSS_EnableInterrupts();
}
