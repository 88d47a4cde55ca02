// FT2's Amiga periods, for files whose flags ask for Amiga frequencies under FT2's rules: ten
// octaves of 16 steps a semitone, in FT2's units (four times the Amiga's: C-4 is 1712), built from
// the Amiga's periods at eighth-semitone steps with the steps between them averaged, as FT2 does.
#include "core/voice.h"

static constexpr uint16_t kEighthSemitonePeriods[96] = {
    907, 900, 894, 887, 881, 875, 868, 862, 856, 850, 844, 838, 832, 826, 820, 814,
    808, 802, 796, 791, 785, 779, 774, 768, 762, 757, 752, 746, 741, 736, 730, 725,
    720, 715, 709, 704, 699, 694, 689, 684, 678, 675, 670, 665, 660, 655, 651, 646,
    640, 636, 632, 628, 623, 619, 614, 610, 604, 601, 597, 592, 588, 584, 580, 575,
    570, 567, 563, 559, 555, 551, 547, 543, 538, 535, 532, 528, 524, 520, 516, 513,
    508, 505, 502, 498, 494, 491, 487, 484, 480, 477, 474, 470, 467, 463, 460, 457,
};

namespace {
struct AmigaTable {
    uint16_t Period[ZSS_AMIGA_PERIOD_COUNT];
};
}  // namespace

static constexpr AmigaTable MakeAmigaTable() {
    AmigaTable t{};
    // Even entries from the eighth-semitone table, octave by octave; the last 16 go on into an
    // eleventh octave.
    for (uint32_t i = 0; i < ZSS_AMIGA_PERIOD_COUNT; i += 2) {
        uint32_t octave = i / 192, step = (i % 192) / 2;
        t.Period[i] = static_cast<uint16_t>((kEighthSemitonePeriods[step] * 32u) >> octave);
    }
    for (uint32_t i = 1; i + 1 < ZSS_AMIGA_PERIOD_COUNT; i += 2)
        t.Period[i] = static_cast<uint16_t>((t.Period[i - 1] + t.Period[i + 1]) / 2);
    t.Period[ZSS_AMIGA_PERIOD_COUNT - 1] = t.Period[ZSS_AMIGA_PERIOD_COUNT - 2];
    return t;
}

static constexpr AmigaTable kAmiga = MakeAmigaTable();
static_assert(kAmiga.Period[784] == 1712, "C-4 without finetune");

uint16_t ZSS_AmigaPeriod(uint32_t index) {
    return kAmiga.Period[index < ZSS_AMIGA_PERIOD_COUNT ? index : ZSS_AMIGA_PERIOD_COUNT - 1];
}

// FT2's search for the semitone a period lies on (with the finetune's grid), moved up by
// `semitones`, for the arpeggio and glissando: a binary search of the table, and its clamp near
// the top, which comes where FT2's comes (below the table's end).
uint16_t ZSS_AmigaSemitonePeriod(uint32_t period, uint32_t semitones, int32_t finetune) {
    const int32_t fine = ((finetune >> 3) + 16) * 2;
    int32_t high = 8 * 12 * 16 * 2, low = 0;
    for (int i = 0; i < 8; ++i) {
        int32_t probe = (((low + high) >> 1) & ~31) + fine;
        int32_t lookUp = probe - 16 < 0 ? 0 : probe - 16;
        if (period >= kAmiga.Period[lookUp >> 1])
            high = (probe - fine) & ~31;
        else
            low = (probe - fine) & ~31;
    }
    int32_t found = low + fine + static_cast<int32_t>(semitones << 5);
    if (found >= (8 * 12 * 16 + 15) * 2 - 1) found = (8 * 12 * 16 + 16) * 2;
    return ZSS_AmigaPeriod(static_cast<uint32_t>(found >> 1));
}
