// ZSS_RULES, the players' choice of the player's rules.
#pragma once
#include "core/rules.h"

// "ft2" gives FastTracker 2's rules; unset, empty or "system" the system's own. Any other value is
// said once on standard error and the system's own rules are used.
ZSS_Rules ZSS_RulesFromEnvironment();
