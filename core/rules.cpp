// The chosen and the active player rules.
#include "core/rules.h"

static ZSS_Rules ChosenRules = ZSS_Rules::System;
uint32_t ZSS_ActiveRules = 0;

void ZSS_SetPlayerRules(ZSS_Rules rules) { ChosenRules = rules == ZSS_Rules::Ft2 ? rules : ZSS_Rules::System; }

ZSS_Rules ZSS_GetPlayerRules() { return ChosenRules; }

void ZSS_ApplyPlayerRules(uint16_t moduleFlags) {
    (void)moduleFlags;
    ZSS_ActiveRules = ChosenRules == ZSS_Rules::Ft2 ? ZSS_FT2_ALL_RULES : 0;
}
