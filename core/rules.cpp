// The chosen and the active player rules.
#include "core/rules.h"

// Keeps the chosen rules apart from the active bits, so a new choice changes nothing until
// ZSS_ApplyPlayerRules runs.
static ZSS_Rules ChosenRules = ZSS_Rules::System;
uint32_t ZSS_ActiveRules = 0;

void ZSS_SetPlayerRules(ZSS_Rules rules) { ChosenRules = rules == ZSS_Rules::Ft2 ? rules : ZSS_Rules::System; }

ZSS_Rules ZSS_GetPlayerRules() { return ChosenRules; }

constexpr uint16_t kLinearFrequencies = 1;

void ZSS_ApplyPlayerRules(uint16_t moduleFlags) {
    uint32_t rules = ChosenRules == ZSS_Rules::Ft2 ? ZSS_FT2_ALL_RULES : 0;
    // With linear frequencies the FT2 mask loses only bit 3, giving 0xFFFFFFF7; a system mask
    // stays 0.
    if (moduleFlags & kLinearFrequencies) rules &= ~static_cast<uint32_t>(ZSS_FT2_AMIGA_PERIODS);
    ZSS_ActiveRules = rules;
}
