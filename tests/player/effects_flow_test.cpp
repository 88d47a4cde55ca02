// The song-flow effects: speed and tempo, position jump, pattern break, pattern loop and delay.
#include "player_fixture.h"

using FlowEffects = PlayerTest;

// Parameters from 0x01 to 0x1F set the speed and leave the tempo at 125; from 0x20 up they set the
// tempo and leave the speed at 6. The first two cases sit on both sides of that border.
TEST_F(FlowEffects, SpeedAndTempo) {
    const std::pair<uint8_t, std::pair<int, int>> cases[] = {
        {0x1F, {31, 125}}, {0x20, {6, 32}}, {0x00, {6, 125}}, {0xFF, {6, 255}}};  // F00 is ignored
    for (auto [param, expected] : cases) {
        SCOPED_TRACE(int(param));
        Play(SongWith({{0, 0, EffectCell(fx::SetSpeed, param)}}));
        Step();
        EXPECT_EQ(State().Speed, expected.first);
        EXPECT_EQ(State().Bpm, expected.second);
        EXPECT_EQ(State().TickPeriod, 5965900u / (2 * expected.second));
        EndPlay();
    }
}

// A jump names the order and puts the row back to 0; a break names the row and goes to the next
// order unless a jump has named one. Channels run from low to high, so a later jump wipes the
// break's row 5, while a later break keeps the jump's order 2.
TEST_F(FlowEffects, JumpAndBreakOnOneRowCombineByChannelOrder) {
    struct Case {
        const char* Name;
        XmCell Low, High;
        int Order, Row;
    };
    const XmCell jump2 = EffectCell(fx::PositionJump, 0x02);
    const XmCell break5 = EffectCell(fx::PatternBreak, 0x05);
    const Case cases[] = {
        {"break then jump: the jump's row 0", break5, jump2, 2, 0},
        {"jump then break: the jump at the break's row", jump2, break5, 2, 5},
        {"jump beyond the song goes to the last order", EffectCell(fx::PositionJump, 0x09), {}, 3, 0},
        {"break reads two decimal digits", EffectCell(fx::PatternBreak, 0x12), {}, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{1, 0, c.Low}, {1, 1, c.High}}, 2);
        song.Orders = {0, 0, 0, 0};
        Play(song);
        Step(4);
        EXPECT_EQ(State().Order, 0);  // the row finishes first
        Step();
        EXPECT_EQ(State().Order, c.Order);
        // Row already stands one past the row being played, hence the 1 taken off.
        EXPECT_EQ(State().Row - 1, c.Row);
        EndPlay();
    }
}

// Both orders play the same pattern, so the break is met again in order 1, the last. The song then
// goes to restart position 1, not to 0, and still to the break's row 5.
TEST_F(FlowEffects, BreakOnTheLastOrderContinuesAtTheRestartPosition) {
    XmSong song = SongWith({{5, 0, EffectCell(fx::PatternBreak, 0x05)}}, 1);
    song.Orders = {0, 0};
    song.RestartPosition = 1;
    Play(song);
    Step(6);
    Step();
    EXPECT_EQ(State().Order, 1);
    EXPECT_EQ(State().Row - 1, 5);
    Step();
    EXPECT_EQ(State().Order, 1);
    EXPECT_EQ(State().Row - 1, 5);
}

// Rows played, one per tick at speed 1.
static std::vector<std::pair<int, int>> PlayedRows(PlayerTest& t, int rows) {
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < rows; ++i) {
        t.Step();
        if (t.State().Tick == 0) seen.push_back({t.State().Order, t.State().Row - 1});
    }
    return seen;
}

// E60 marks row 1 and E62 on row 2 goes back to it twice, so rows 1 and 2 play three times. Going
// back stores row 1 as the break row, which outlives the loop: order 1 starts on row 1.
TEST_F(FlowEffects, PatternLoopRepeatsAndLeavesItsRowForTheNextPattern) {
    XmSong song = SongWith({{1, 0, EffectCell(fx::PatternLoop, 0)},
                            {2, 0, EffectCell(fx::PatternLoop, 2)}},
                           1, 2, 4);
    song.Orders = {0, 0};
    Play(song);
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {0, 1}, {0, 2}, {0, 1}, {0, 2}, {0, 1}, {0, 2},
                                                       {0, 3}, {1, 1}, {1, 2}, {1, 1}};
    EXPECT_EQ(PlayedRows(*this, 11), expected);
}

// A loop shares the break row with D and B: on one row, whichever of them ran last (the higher
// channel) decides the row where the next order starts.
TEST_F(FlowEffects, PatternLoopAndBreakOnOneRowTakeTheLastRowWritten) {
    struct Case {
        const char* Name;
        RowCell Flow;  // on row 2, beside the loop's E62 on channel 1
        std::vector<std::pair<int, int>> Rows;
    };
    const XmCell break3 = EffectCell(fx::PatternBreak, 0x03);
    // The loop writes row 1. A break on channel 0 is overwritten by it; one on channel 2 replaces
    // it with row 3. The order changes in both cases. Row 3 is the pattern's last, and order 2
    // then starts on row 0, so the break's row serves once.
    const Case cases[] = {
        {"break first", {2, 0, break3}, {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}}},
        {"break last", {2, 2, break3}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 0}, {2, 1}}},
        {"jump first", {2, 0, EffectCell(fx::PositionJump, 0x02)},
         {{0, 0}, {0, 1}, {0, 2}, {2, 1}, {2, 2}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = SongWith({{1, 1, EffectCell(fx::PatternLoop, 0)},
                                {2, 1, EffectCell(fx::PatternLoop, 2)},
                                c.Flow},
                               1, 3, 4);
        song.Orders = {0, 0, 0};
        Play(song);
        EXPECT_EQ(PlayedRows(*this, 6), c.Rows);
        EndPlay();
    }
}

// EE2 adds two repeats, so row 1 lasts (1 + 2) x 2 = 6 ticks. Indexes 2 and 4 are the first ticks
// of the repeats, where the note must not start again.
TEST_F(FlowEffects, PatternDelayRepeatsTheRowWithoutItsNotes) {
    Play(SongWith({{1, 0, {note::C4, 1, vol::Empty, fx::PatternDelay, 2}}}, 2));
    Step(2);
    std::vector<int> rows, starts;
    for (int i = 0; i < 8; ++i) {
        Step();
        rows.push_back(State().Row - 1);
        starts.push_back((Voice(0).Flags & ZSS_VF_START) ? 1 : 0);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(starts[0], 1);
    EXPECT_EQ(starts[2] + starts[4], 0);
}
