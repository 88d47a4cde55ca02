// Notes to linear periods, periods to playback rates, and the two constant tables behind them.
#include <gtest/gtest.h>

#include "core/voice.h"
#include "player/player.h"
#include "tests/core/voice_fixture.h"

namespace {

// Follows a note on its way to a playback rate: ZSS_NoteToPeriod turns note, relative note and
// finetune into a linear period, and ZSS_PeriodToFrequency turns that into a rate. A period has 64
// units per semitone and 768 per octave, and a larger period means a lower rate. The frequency
// table covers one octave; further octaves come from shifting its entries right. The last test
// runs the whole path through a sounding voice.
TEST(FrequencyTable, TellingRowsAndShape) {
    const std::pair<int, uint32_t> rows[] = {{0, 535232}, {1, 534749}, {2, 534266},   {64, 505191},  {128, 476837},
                                             {256, 424813}, {384, 378466}, {512, 337175}, {640, 300388}, {767, 267857}};
    for (auto [i, rate] : rows) EXPECT_EQ(ZSS_FrequencyTable[i], rate) << "entry " << i;
    // One octave: strictly falling, and the last entry just above half the first.
    for (int i = 1; i < 768; ++i) ASSERT_LT(ZSS_FrequencyTable[i], ZSS_FrequencyTable[i - 1]) << "entry " << i;
    // Half the first entry is 267616 and the last is 267857, so rates keep falling across the
    // octave border.
    EXPECT_GT(2 * ZSS_FrequencyTable[767], ZSS_FrequencyTable[0]);
}

TEST(ZSS_VibratoTable, HalfSine) {
    // The entries are 255*sin(pi*i/128) cut to whole numbers: entry 4 is 24.99 and is stored as
    // 24.
    const uint8_t start[16] = {0, 6, 12, 18, 24, 31, 37, 43, 49, 55, 61, 68, 74, 79, 85, 91};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(ZSS_VibratoTable[i], start[i]) << "entry " << i;
    EXPECT_EQ(ZSS_VibratoTable[64], 255);
    EXPECT_EQ(ZSS_VibratoTable[127], 6);
    // Symmetric about the crest: sin(pi*i/128) = sin(pi*(128-i)/128).
    for (int i = 1; i < 64; ++i) EXPECT_EQ(ZSS_VibratoTable[i], ZSS_VibratoTable[128 - i]) << "entry " << i;
}

TEST(NoteToPeriod, RelativeNoteAndFinetune) {
    struct Case {
        uint32_t Note;
        int8_t RelativeNote;
        int8_t Finetune;
        uint32_t Period;
    };
    // The period is 7680 - 64*note - finetune/2, with the half truncated toward zero. C-4 is note
    // 48 and gives 4608; finetune -3 adds 1, and 127 takes off 63.
    const Case cases[] = {
        {note::C0, 0, 0, 7680},     {note::C4, 0, 0, 4608},     {note::As7, 0, 0, 1664},   {note::B7, 0, 0, 0},
        {200, 0, 0, 0},             {note::C3, 12, 0, 4608},    {note::C5, -12, 0, 4608},  {note::C4, 0, -128, 4672},
        {note::C4, 0, 127, 4545},   {note::C4, 0, -1, 4608},    {note::C4, 0, 1, 4608},    {note::C4, 0, -3, 4609},
        {note::C4, 0, 3, 4607},
        // A#7 transposed up 26 semitones lands on period 0, which means "no period".
        {note::As7, 26, 0, 0},
    };
    for (const Case& c : cases) {
        ZSS_Sample s{};
        s.RelativeNote = c.RelativeNote;
        s.Finetune = c.Finetune;
        EXPECT_EQ(ZSS_NoteToPeriod(&s, c.Note), c.Period)
            << "note " << c.Note << " relative " << int(c.RelativeNote) << " finetune " << int(c.Finetune);
    }
    EXPECT_EQ(ZSS_NoteToPeriod(nullptr, note::C4), 0u);
}

using PeriodToFrequency = VoiceTest;

TEST_F(PeriodToFrequency, OneLookupAndOneShift) {
    // 1664 is two octaves and 128 units, so entry 128 is shifted by 2: 476837 becomes 119209.
    // 24576 would need a shift by 32, which C++ leaves undefined for a 32-bit value, so such
    // periods must yield 0 by another way.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {4608, 8363},  {7680, 522}, {4032, 14064}, {1664, 119209}, {0, 535232},
        {14592, 1},    // 19 octaves down the first entry still leaves 1
        {15359, 0},    {15360, 0},  {24576, 0},     {0xFFFFFFFBu, 0}, {0xFFFFFFFFu, 0},
    };
    for (auto [period, rate] : cases) {
        // A value no case expects, so that a rate of 0 is seen to be written too.
        Voice(1).Frequency = 12345;
        EXPECT_EQ(ZSS_PeriodToFrequency(1, period), rate) << "period " << period;
        EXPECT_EQ(Voice(1).Frequency, rate) << "period " << period;
    }
    EXPECT_EQ(ZSS_PeriodToFrequency(32, 4608), 0u);
}

TEST_F(PeriodToFrequency, NotesPlayAtTheirRates) {
    struct Case {
        uint16_t Note;
        int8_t RelativeNote;
        uint32_t Rate;
    };
    const Case cases[] = {{note::C4, 0, 8363}, {note::C5, 0, 16726}, {note::C4, 12, 16726}, {note::C3, 0, 4181}};
    for (const Case& c : cases) {
        // Both samples are set because the key map picks the second one from C-5 up.
        for (ZSS_Sample& s : Samples) s.RelativeNote = c.RelativeNote;
        Sounding(0, c.Note);
        ZSS_UpdateVoices();
        EXPECT_EQ(Voice(0).Frequency, c.Rate) << "note " << c.Note << " relative " << int(c.RelativeNote);
    }
}

}  // namespace
