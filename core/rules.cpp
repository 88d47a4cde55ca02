// The chosen and the active player rules.
#include "core/engine.h"
#include "core/rules.h"


// Any value other than Ft2 is stored as System.
void ZSS_SetPlayerRules(ZSS_Rules rules) { ZSS_PlayRules().Chosen = rules == ZSS_Rules::Ft2 ? rules : ZSS_Rules::System; }

ZSS_Rules ZSS_GetPlayerRules() { return ZSS_PlayRules().Chosen; }

constexpr uint16_t kLinearFrequencies = 1;

void ZSS_ApplyPlayerRules(uint16_t moduleFlags) {
    uint64_t rules = ZSS_PlayRules().Chosen == ZSS_Rules::Ft2 ? ZSS_FT2_ALL_RULES : 0;
    // Linear-frequency modules keep every FT2 rule except Amiga periods; under System the mask is
    // already 0 and stays 0.
    if (moduleFlags & kLinearFrequencies) rules &= ~static_cast<uint64_t>(ZSS_FT2_AMIGA_PERIODS);
    ZSS_PlayRules().Active = rules;
}
