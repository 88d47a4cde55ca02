#include "render/song_follower.h"

#include <cstddef>
#include <cstring>

#include "core/device.h"
#include "core/engine.h"
#include "mixer/mixer.h"
#include "player/player.h"

static uint32_t PairOf(uint16_t order, uint16_t row) { return ((order & 0xFFu) << 8) | (row & 0xFFu); }

static void Observe() {
    const ZSS_PlayerState* s = ZSS_Player().State;
    ++ZSS_Follower().Ticks;
    ++ZSS_Follower().TicksThisCall;
    uint8_t delay = ZSS_Follower().LastPatternDelay;
    ZSS_Follower().LastPatternDelay = s->PatternDelay;
    bool rowStarted = s->Tick == 0 && delay == 0 && s->Row != 0;
    // A pattern loop plays its rows again by design: they count as new once more.
    if (rowStarted && ZSS_Follower().LoopPending) {
        ZSS_Follower().LoopPending = false;
        for (uint32_t r = ZSS_Follower().LoopFromRow; r <= ZSS_Follower().LoopToRow && r < 256; ++r) {
            uint32_t pair = PairOf(ZSS_Follower().LoopOrder, static_cast<uint16_t>(r));
            ZSS_Follower().Played[pair >> 3] &= static_cast<uint8_t>(~(1u << (pair & 7)));
        }
    }
    if (s->LoopJump && s->JumpOrder == -1 && s->Row != 0 && s->BreakRow >= 0) {
        ZSS_Follower().LoopPending = true;
        ZSS_Follower().LoopOrder = s->Order;
        ZSS_Follower().LoopFromRow = static_cast<uint16_t>(s->BreakRow);
        ZSS_Follower().LoopToRow = static_cast<uint16_t>(s->Row - 1u);
    } else if (s->JumpOrder != -1) {
        ZSS_Follower().LoopPending = false;
    }
    // Only a row time that started a row counts: a delayed row comes round by design.
    if (!rowStarted || ZSS_Follower().Repeated) return;
    uint32_t pair = PairOf(s->Order, static_cast<uint16_t>(s->Row - 1u));
    uint8_t bit = static_cast<uint8_t>(1u << (pair & 7));
    if (ZSS_Follower().Played[pair >> 3] & bit) {
        ZSS_Follower().Repeated = true;
        ZSS_Follower().RepeatOrder = s->Order;
        ZSS_Follower().RepeatRow = static_cast<uint16_t>(s->Row - 1u);
    }
    ZSS_Follower().Played[pair >> 3] |= bit;
}

// The bytes of Played that the song's orders use: the player never stands past its last order,
// so the rest is never read.
static std::size_t PlayedBytes() {
    const ZSS_Module* m = ZSS_Player().Module;
    if (m == nullptr) return sizeof ZSS_Follower().Played;
    const std::size_t orders = m->SongLength == 0 ? 1 : (m->SongLength > 256 ? 256 : m->SongLength);
    return orders * (256 / 8);
}

void ZSS_FollowerStart() {
    ZSS_SongFollower& f = ZSS_Follower();
    std::memset(&f, 0, offsetof(ZSS_SongFollower, Played));
    std::memset(f.Played, 0, PlayedBytes());
    ZSS_Player().TickObserver = Observe;
}

void ZSS_FollowerStop() { ZSS_Player().TickObserver = nullptr; }

void ZSS_FollowerNextCall() { ZSS_Follower().TicksThisCall = 0; }

void ZSS_FollowerNextPass() {
    ZSS_SongFollower& f = ZSS_Follower();
    std::memset(f.Played, 0, PlayedBytes());
    f.Repeated = false;
    const uint32_t pair = PairOf(f.RepeatOrder, f.RepeatRow);
    f.Played[pair >> 3] |= static_cast<uint8_t>(1u << (pair & 7));
}

static void Append(std::string& line, const char* name, uint64_t value) {
    line += name;
    line += std::to_string(value);
}

std::string ZSS_FollowerTraceLine() {
    const ZSS_PlayerState* s = ZSS_Player().State;
    std::string line;
    Append(line, "tick=", ZSS_Follower().Ticks - 1);
    Append(line, " ord=", s->Order);
    Append(line, " pat=", s->Pattern);
    Append(line, " row=", s->Row == 0 ? 0u : s->Row - 1u);
    Append(line, " speed=", s->Speed);
    Append(line, " bpm=", s->Bpm);
    uint32_t channels = ZSS_Player().Module->ChannelCount;
    if (channels > ZSS_MAX_VOICES) channels = ZSS_MAX_VOICES;
    for (uint32_t c = 0; c < channels; ++c) {
        const ZSS_PlayerChannel& channel = s->Channels[c];
        const ZSS_Voice* voice = ZSS_Voices().Table != nullptr ? &ZSS_Voices().Table[c] : nullptr;
        Append(line, " |", channel.Note);
        Append(line, ",", channel.Period);
        // The volume heard: a voice that has stopped (sample run out, cut) plays nothing, whatever
        // its last final volume was.
        bool heard = voice != nullptr && (voice->Flags & ZSS_VF_ACTIVE);
        Append(line, ",", heard ? voice->FinalVolume : 0u);
        Append(line, ",", voice != nullptr ? voice->FinalPanning : 0u);
    }
    line += '\n';
    return line;
}

// The instrument (from 1) and its sample (from 0) a voice plays; 0 and 0 when not in the module.
static void SampleNumbers(const ZSS_Voice& voice, uint32_t& instrument, uint32_t& sample) {
    instrument = 0;
    sample = 0;
    const ZSS_Module* m = ZSS_Player().Module;
    for (uint32_t i = 0; i < m->InstrumentCount && i < ZSS_MAX_INSTRUMENTS; ++i) {
        const ZSS_Instrument* ins = m->Instruments[i];
        if (ins == nullptr) continue;
        for (uint32_t k = 0; k < ins->SampleCount; ++k) {
            if (ZSS_InstrumentSample(ins, k) != voice.Sample) continue;
            sample = k;
            instrument = i + 1;
            if (ins == voice.Instrument) return;  // the voice's own instrument first
        }
    }
}

void ZSS_FollowerVoiceTrace(std::string& line, std::string& channelsText) {
    const ZSS_PlayerState* s = ZSS_Player().State;
    line.clear();
    Append(line, "tick=", ZSS_Follower().Ticks - 1);
    Append(line, " ord=", s->Order);
    Append(line, " pat=", s->Pattern);
    Append(line, " row=", s->Row == 0 ? 0u : s->Row - 1u);
    Append(line, " speed=", s->Speed);
    Append(line, " bpm=", s->Bpm);
    Append(line, " gvol=", ZSS_Player().SongVolume);
    std::string& text = channelsText;
    text.clear();
    uint32_t channels = ZSS_Player().Module->ChannelCount;
    if (channels > ZSS_MAX_VOICES) channels = ZSS_MAX_VOICES;
    for (uint32_t c = 0; c < channels; ++c) {
        text += " |";
        if (ZSS_Voices().Table == nullptr || (ZSS_Voices().Table[c].Flags & ZSS_VF_ACTIVE) == 0) continue;
        const ZSS_Voice& voice = ZSS_Voices().Table[c];
        uint32_t instrument = 0, sample = 0;
        SampleNumbers(voice, instrument, sample);
        Append(text, "", instrument);
        Append(text, ".", sample);
        Append(text, ",", voice.Frequency);
        text += ',';
        text += std::to_string(static_cast<int64_t>(voice.Period) + voice.AutoVibratoOffset);
        Append(text, ",", voice.FinalVolume);
        Append(text, ",", voice.FinalPanning);
        Append(text, ",", ZSS_Mixer().Ready ? ZSS_Mixer().State->MixVoices[c].Position : 0u);
    }
    text += '\n';
}
