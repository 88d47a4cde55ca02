// What the player's own files share: the channel being processed, its voice, and the song's bounds.
#pragma once
#include <cstdint>
#include "core/engine.h"
#include "core/rules.h"
#include "core/voice_access.h"
#include "player/player.h"

// The row's tick that the effects counting ticks (EDx, ECx, Kxx, E9x, the arpeggio) read on a
// later tick: RowTick, which runs from 1 up to Speed in a pattern delay's repeats, or there the
// repeat's own tick from 0 under ZSS_FT2_DELAY_IN_REPEATS.
inline uint8_t ZSS_EffectTick() {
    const ZSS_PlayerState* s = ZSS_Player().State;
    if (s->DelayRepeat && ZSS_Follows(ZSS_FT2_DELAY_IN_REPEATS)) return static_cast<uint8_t>(s->RowTick - 1);
    return s->RowTick;
}

// The channel that the dispatching loop named in CurrentChannel.
inline ZSS_PlayerChannel& ZSS_CurrentChannelRecord() {
    return ZSS_Player().State->Channels[ZSS_Player().State->CurrentChannel & (ZSS_ROWBUFFER_CHANNELS - 1)];
}

// The channel's base period and volume, handed to its voice.
inline void ZSS_SetVoiceToPeriod(const ZSS_PlayerChannel& ch) {
    ZSS_SetVoicePeriod(ZSS_Player().State->CurrentChannel, ch.Period);
}
inline void ZSS_SetVoiceToVolume(ZSS_PlayerChannel& ch) {
    ch.TremorMuted = 0;
    ZSS_SetVoiceVolume(ZSS_Player().State->CurrentChannel, static_cast<uint8_t>(ch.Volume));
}

// What the voice of channel `c` plays: null before its first note or without a voice table.
inline const ZSS_Sample* ZSS_ChannelSample(uint16_t c) {
    const ZSS_Voice* v = ZSS_VoiceAt(c);
    return v != nullptr ? v->Sample : nullptr;
}
// FT2's stand-in for an instrument the module lacks: an empty sample of volume 0 that leaves the
// channel's panning (ZSS_FT2_MISSING_INSTRUMENT_DEFAULTS).
inline constexpr ZSS_Sample ZSS_MissingInstrumentSample{{}, 0, 0, 0, 0, 0, 0, 128, 0, nullptr, 0};

// The sample whose default volume and panning an instrument number gives the channel: the voice's,
// or under FT2's rules the empty sample the last note chose (ZSS_FT2_EMPTY_SAMPLE_DEFAULTS) or
// the stand-in of a missing instrument.
inline const ZSS_Sample* ZSS_DefaultsSample(uint16_t c) {
    const ZSS_Sample* empty = ZSS_Player().State->Channels[c & (ZSS_ROWBUFFER_CHANNELS - 1)].EmptyNoteSample;
    return empty != nullptr ? empty : ZSS_ChannelSample(c);
}
inline const ZSS_Instrument* ZSS_ChannelInstrument(uint16_t c) {
    const ZSS_Voice* v = ZSS_VoiceAt(c);
    return v != nullptr ? v->Instrument : nullptr;
}

// Last playable order. A song length of 0 plays order 0; more than the order table holds is cut.
inline uint16_t ZSS_LastOrder() {
    uint16_t length = ZSS_Player().Module->SongLength;
    if (length == 0) return 0;
    if (length > 256) length = 256;
    return static_cast<uint16_t>(length - 1);
}

// Channels the row loops walk; preparation refuses more than the row buffer holds.
inline uint16_t ZSS_PlayedChannels() {
    uint16_t count = ZSS_Player().Module->ChannelCount;
    return count > ZSS_ROWBUFFER_CHANNELS ? static_cast<uint16_t>(ZSS_ROWBUFFER_CHANNELS) : count;
}

// Rows an empty or missing pattern plays.
constexpr uint16_t ZSS_EMPTY_PATTERN_ROWS = 64;
