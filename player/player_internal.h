// What the player's own files share: the channel being processed and the song's bounds.
#pragma once
#include <cstdint>
#include "player/player.h"

// The channel that the dispatching loop named in CurrentChannel.
inline ZSS_PlayerChannel& ZSS_CurrentChannelRecord() {
    return PlayerState->Channels[PlayerState->CurrentChannel & (ZSS_ROWBUFFER_CHANNELS - 1)];
}

// Last playable order. A song length of 0 plays order 0; more than the order table holds is cut.
inline uint16_t ZSS_LastOrder() {
    uint16_t length = PlayerModule->SongLength;
    if (length == 0) return 0;
    if (length > 256) length = 256;
    return static_cast<uint16_t>(length - 1);
}

// Channels the row loops walk; preparation refuses more than the row buffer holds.
inline uint16_t ZSS_PlayedChannels() {
    uint16_t count = PlayerModule->ChannelCount;
    return count > ZSS_ROWBUFFER_CHANNELS ? static_cast<uint16_t>(ZSS_ROWBUFFER_CHANNELS) : count;
}

// Rows an empty or missing pattern plays.
constexpr uint16_t ZSS_EMPTY_PATTERN_ROWS = 64;
