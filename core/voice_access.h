// How the voice layer reaches the voice table: only while it exists, and never past its 32 records.
#pragma once
#include "core/engine.h"
#include "core/device.h"
#include "core/voice.h"

// The voice record, or null for a voice number past the table or when no table is allocated
// (before ZSS_InitDevice, after ZSS_DoneDevice).
inline ZSS_Voice* ZSS_VoiceAt(uint32_t voice) {
    if (ZSS_Voices().Table == nullptr || voice >= ZSS_MAX_VOICES) return nullptr;
    return &ZSS_Voices().Table[voice];
}

// Number of voices the per-tick walks visit: the active ones, bounded by the table.
inline uint32_t ZSS_WalkedVoiceCount() {
    if (ZSS_Voices().Table == nullptr) return 0;
    return ZSS_Voices().Active < ZSS_MAX_VOICES ? ZSS_Voices().Active : ZSS_MAX_VOICES;
}
