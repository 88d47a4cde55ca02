// The environment every test starts from: the developer's own settings of the programs and the
// library never reach a test, so that a test runs as it does in CI.
#pragma once

// The settings the system reads from the environment: the emulated cards (BLASTER, ULTRASND,
// ZSS_HARDWARE), the sound output (ZSS_AUDIO), the machine clock (ZSS_CLOCK), scripted keys
// (ZSS_KEYS) and the player's rules (ZSS_RULES). The tests' own settings (ZSS_SOAK,
// ZSS_GOLDEN_UPDATE and the like) and everything else stay.
inline constexpr const char* HostSettings[] = {"BLASTER",  "ULTRASND", "ZSS_AUDIO", "ZSS_CLOCK",
                                               "ZSS_HARDWARE", "ZSS_KEYS", "ZSS_RULES"};

// Takes the host settings out of this process's environment. Every test program's main and
// zss_cleanrun call it first.
void ClearHostSettings();

// Whether the NAME=VALUE entry (or the bare NAME) sets one of the host settings.
bool IsHostSetting(const char* entry);
