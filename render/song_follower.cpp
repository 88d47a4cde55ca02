#include "render/song_follower.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/device.h"
#include "core/engine.h"
#include "core/rules.h"
#include "mixer/mixer.h"
#include "player/player.h"

// Order 2, row 5 gives 517, which is bit 5 of byte 64. The masks keep the index inside the map.
static uint32_t PairOf(uint16_t order, uint16_t row) { return ((order & 0xFFu) << 8) | (row & 0xFFu); }

// The system's rules: rows that a pattern loop goes back to are forgotten, so that they count as
// new when the loop plays them again.
static void ForgetLoopedRows(const ZSS_PlayerState* s, bool rowStarted) {
    ZSS_SongFollower& f = ZSS_Follower();
    if (rowStarted && f.LoopPending) {
        f.LoopPending = false;
        for (uint32_t r = f.LoopFromRow; r <= f.LoopToRow && r < 256; ++r) {
            uint32_t pair = PairOf(f.LoopOrder, static_cast<uint16_t>(r));
            f.Played[pair >> 3] &= static_cast<uint8_t>(~(1u << (pair & 7)));
        }
    }
    if (s->LoopJump && s->JumpOrder == -1 && s->Row != 0 && s->BreakRow >= 0) {
        f.LoopPending = true;
        f.LoopOrder = s->Order;
        f.LoopFromRow = static_cast<uint16_t>(s->BreakRow);
        f.LoopToRow = static_cast<uint16_t>(s->Row - 1u);
    } else if (s->JumpOrder != -1) {
        f.LoopPending = false;
    }
}

static uint64_t Fnv(uint64_t hash, uint32_t value) { return (hash ^ value) * 1099511628211ull; }

static bool LoopCounting() { return ZSS_Follower().LoopCounting != 0; }

// ZSS_FT2_LOOP_STATE_END, for a row started while some channel's loop counts: its key, of order,
// row and every counting channel's count (those of the last tick before the row), never 0. Rows
// started with no loop counting are the bitmap's.
static uint64_t LoopStateKey(uint32_t pair) {
    const ZSS_SongFollower& f = ZSS_Follower();
    uint64_t key = Fnv(14695981039346656037ull, pair);
    for (uint32_t c = 0; c < sizeof f.LoopCounts; ++c)
        if (f.LoopCounts[c] != 0) key = Fnv(Fnv(key, c), f.LoopCounts[c]);
    return key == 0 ? 1 : key;
}

// Whether `key` was kept before; keeps it otherwise.
static bool SeenLoopState(uint64_t key) {
    ZSS_SongFollower& f = ZSS_Follower();
    // 32 KiB, cleared only for a song whose loops count.
    if (!f.LoopStatesClear) {
        std::memset(f.LoopStates, 0, sizeof f.LoopStates);
        f.LoopStatesClear = true;
    }
    uint32_t slot = static_cast<uint32_t>(key) & (ZSS_FOLLOWER_LOOP_STATES - 1u);
    for (uint32_t probe = 0; probe < ZSS_FOLLOWER_LOOP_STATES; ++probe) {
        uint64_t& entry = f.LoopStates[(slot + probe) & (ZSS_FOLLOWER_LOOP_STATES - 1u)];
        if (entry == key) return true;
        if (entry != 0) continue;
        // Kept only while a quarter stays free, so that every probe ends soon.
        if (f.LoopStateCount < ZSS_FOLLOWER_LOOP_STATES / 4u * 3u) {
            entry = key;
            ++f.LoopStateCount;
        }
        return false;
    }
    return false;
}

// Per tick: only the module's channels are read (the rest stay 0 from ZSS_FollowerStart).
static void KeepLoopCounts(const ZSS_PlayerState* s) {
    ZSS_SongFollower& f = ZSS_Follower();
    const uint32_t channels = std::min<uint32_t>(ZSS_Player().Module->ChannelCount, sizeof f.LoopCounts);
    uint32_t counting = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t count = s->Channels[c].LoopCount;
        f.LoopCounts[c] = count;
        counting |= static_cast<uint32_t>(count != 0) << c;
    }
    f.LoopCounting = counting;
}

static void Observe() {
    const ZSS_PlayerState* s = ZSS_Player().State;
    ZSS_SongFollower& f = ZSS_Follower();
    ++f.Ticks;
    ++f.TicksThisCall;
    uint8_t delay = f.LastPatternDelay;
    f.LastPatternDelay = s->PatternDelay;
    bool rowStarted = s->Tick == 0 && delay == 0 && s->Row != 0;
    const bool byLoopState = ZSS_Follows(ZSS_FT2_LOOP_STATE_END);
    if (!byLoopState) ForgetLoopedRows(s, rowStarted);
    // Only a row time that started a row counts: a delayed row comes round by design.
    if (rowStarted && !f.Repeated) {
        uint32_t pair = PairOf(s->Order, static_cast<uint16_t>(s->Row - 1u));
        bool seen;
        uint64_t key = byLoopState && LoopCounting() ? LoopStateKey(pair) : 0;
        if (key != 0) {
            seen = SeenLoopState(key);
        } else {
            uint8_t bit = static_cast<uint8_t>(1u << (pair & 7));
            seen = (f.Played[pair >> 3] & bit) != 0;
            f.Played[pair >> 3] |= bit;
        }
        if (seen) {
            f.Repeated = true;
            f.RepeatOrder = s->Order;
            f.RepeatRow = static_cast<uint16_t>(s->Row - 1u);
            f.RepeatKey = key;
        }
    }
    // Only a row's first tick changes a loop count (E6x), and only where a row is processed.
    if (byLoopState && s->Tick == 0 && s->DelayRepeat == 0) KeepLoopCounts(s);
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
    // Started within the song (after a jump, or when looping stops), rows count from the loop
    // counts that stand.
    if (ZSS_Player().State != nullptr && ZSS_Player().Module != nullptr) KeepLoopCounts(ZSS_Player().State);
    ZSS_Player().TickObserver = Observe;
}

void ZSS_FollowerStop() { ZSS_Player().TickObserver = nullptr; }

void ZSS_FollowerNextCall() { ZSS_Follower().TicksThisCall = 0; }

void ZSS_FollowerNextPass() {
    ZSS_SongFollower& f = ZSS_Follower();
    std::memset(f.Played, 0, PlayedBytes());
    f.Repeated = false;
    f.LoopStatesClear = false;
    f.LoopStateCount = 0;
    const uint32_t pair = PairOf(f.RepeatOrder, f.RepeatRow);
    if (f.RepeatKey != 0)
        SeenLoopState(f.RepeatKey);
    else
        f.Played[pair >> 3] |= static_cast<uint8_t>(1u << (pair & 7));
}

static void Append(std::string& line, const char* name, uint64_t value) {
    line += name;
    line += std::to_string(value);
}

// Both traces' start of a line: the tick and where the song is.
static void AppendPlace(std::string& line) {
    const ZSS_PlayerState* s = ZSS_Player().State;
    Append(line, "tick=", ZSS_Follower().Ticks - 1);
    Append(line, " ord=", s->Order);
    Append(line, " pat=", s->Pattern);
    Append(line, " row=", s->Row == 0 ? 0u : s->Row - 1u);
    Append(line, " speed=", s->Speed);
    Append(line, " bpm=", s->Bpm);
}

// The channels a trace line shows: the module's, at most one a voice.
static uint32_t TracedChannels() {
    const uint32_t channels = ZSS_Player().Module->ChannelCount;
    return channels > ZSS_MAX_VOICES ? ZSS_MAX_VOICES : channels;
}

std::string ZSS_FollowerTraceLine() {
    const ZSS_PlayerState* s = ZSS_Player().State;
    std::string line;
    AppendPlace(line);
    const uint32_t channels = TracedChannels();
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

void ZSS_FollowerVoiceTrace(std::string& head, std::string& channels) {
    head.clear();
    AppendPlace(head);
    Append(head, " gvol=", ZSS_Player().SongVolume);
    channels.clear();
    for (uint32_t c = 0, n = TracedChannels(); c < n; ++c) {
        channels += " |";
        if (ZSS_Voices().Table == nullptr || (ZSS_Voices().Table[c].Flags & ZSS_VF_ACTIVE) == 0) continue;
        const ZSS_Voice& voice = ZSS_Voices().Table[c];
        uint32_t instrument = 0, sample = 0;
        SampleNumbers(voice, instrument, sample);
        Append(channels, "", instrument);
        Append(channels, ".", sample);
        Append(channels, ",", voice.Frequency);
        channels += ',';
        channels += std::to_string(static_cast<int64_t>(voice.Period) + voice.AutoVibratoOffset);
        Append(channels, ",", voice.FinalVolume);
        Append(channels, ",", voice.FinalPanning);
        Append(channels, ",", ZSS_Mixer().Ready ? ZSS_Mixer().State->MixVoices[c].Position : 0u);
    }
    channels += '\n';
}
