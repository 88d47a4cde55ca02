// The digits of the BLASTER and ULTRASND readers: 0-9 only, whatever the locale.
#pragma once

inline bool ZSS_IsSettingDigit(char c) { return c >= '0' && c <= '9'; }
