// Clock units into ticks, ticks into rows, rows into the walk along the order list.
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "player_fixture.h"

using PlayerTiming = PlayerTest;

TEST_F(PlayerTiming, TickPeriodFollowsTheTempo) {
    // Tempo and period are inversely proportional with the remainder dropped: 125 * 23863 and 32 *
    // 93217 both come to about 2.98 million clock units.
    const std::pair<uint16_t, uint32_t> cases[] = {{125, 23863}, {32, 93217}, {255, 11697}, {33, 90392}};
    for (auto [bpm, period] : cases) {
        SCOPED_TRACE(bpm);
        XmSong song = PlainSong();
        song.Bpm = bpm;
        ASSERT_TRUE(Load(song));
        ASSERT_TRUE(ZSS_InitModulePlay(Module));
        EXPECT_EQ(State().TickPeriod, period);
        EXPECT_EQ(State().Bpm, bpm);
        // A tempo of 0 would have no period, so the call leaves the earlier one in place.
        ZSS_SetBpm(0);  // ignored
        EXPECT_EQ(State().TickPeriod, period);
        // Playback was never started in this loop, so releasing and freeing are enough before the
        // next case loads its module.
        ASSERT_TRUE(ZSS_DoneModulePlay());
        ASSERT_TRUE(ZSS_FreeModule(Module));
    }
}

TEST_F(PlayerTiming, RemainderCarriesBetweenCalls) {
    for (uint32_t rate : {50u, 140u}) {
        SCOPED_TRACE(rate);
        // The rate has to be set before Play(), because the step per call is already fixed when
        // Play() returns.
        Device->CallsPerSecond = rate;
        Play(PlainSong());
        const uint32_t step = ZSS_CLOCK_RATE / rate;
        ASSERT_EQ(ZSS_Player().TickStep, rate == 50 ? 23863u : 8522u);
        // The count starts over for each rate, so that it can be compared with the calls of this
        // loop alone.
        ObservedTicks = 0;
        uint32_t updates = Device->UpdateCount;
        for (uint32_t call = 1; call <= 40; ++call) {
            Step();
            // The clock units left over after a tick count towards the next. At 140 calls a
            // second, three calls give 3 * 8522 = 25566 units: one tick, with 1703 left in the
            // accumulator. After 40 calls it is 14 ticks and 6798 units. At 50 calls a second
            // nothing is ever left over.
            ASSERT_EQ(ObservedTicks, call * step / 23863) << "call " << call;
            ASSERT_EQ(State().TickAccumulator, call * step % 23863);
        }
        // The voices are brought up to date once per call, tick or no tick.
        EXPECT_EQ(Device->UpdateCount - updates, 40u);
        EndPlay();
    }
}

TEST_F(PlayerTiming, RowsStartEverySpeedTicksWithRowTicksBetween) {
    Play(PlainSong());
    for (int row = 1; row <= 3; ++row) {
        Step();
        // Row moves on as soon as a row is fetched, so during row 0 it already reads 1. It then
        // stands still for the other five ticks.
        EXPECT_EQ(State().Row, row);
        EXPECT_EQ(State().Tick, 0);
        EXPECT_EQ(State().RowTick, 0);
        for (int t = 1; t <= 5; ++t) {
            Step();
            EXPECT_EQ(State().Tick, t);
            EXPECT_EQ(State().RowTick, t);
            EXPECT_EQ(State().Row, row);
        }
    }
}

TEST_F(PlayerTiming, ASpeedOf0MakesARowLast256Ticks) {
    XmSong song = PlainSong();
    // The song's Tempo field is the speed in ticks per row. With 0, the first step starts row 0,
    // 255 more stay in it, and step 257 starts the next, so 0 acts as 256.
    song.Tempo = 0;
    Play(song);
    Step();
    EXPECT_EQ(State().Row, 1);
    Step(255);
    EXPECT_EQ(State().Row, 1);
    Step();
    EXPECT_EQ(State().Row, 2);
}

// Order and row being played after each row time, at speed 1.
static std::vector<std::pair<int, int>> Walk(PlayerTest& t, int rows) {
    std::vector<std::pair<int, int>> seen;
    for (int i = 0; i < rows; ++i) {
        t.Device->Tick();
        // Row already names the following row, hence the 1 taken off. One tick is one row time
        // only at speed 1, so callers whose songs run slower would see rows repeated.
        seen.emplace_back(ZSS_Player().State->Order, ZSS_Player().State->Row - 1);
    }
    return seen;
}

TEST_F(PlayerTiming, OrdersFollowEachOtherAndRestart) {
    XmSong song = PlainSong(2, 64);
    song.Tempo = 1;
    song.Patterns.push_back(XmEmptyPattern(8, 2));
    song.Orders = {0, 1, 1};
    song.RestartPosition = 1;
    Play(song);
    // Order 0 takes entries 0 to 63, order 1 entries 64 to 71 and order 2 entries 72 to 79.
    // Entries 80 and 81 are the first two rows after the restart.
    auto seen = Walk(*this, 64 + 8 + 8 + 2);
    for (int r = 0; r < 64; ++r) EXPECT_EQ(seen[r], std::make_pair(0, r));
    EXPECT_EQ(seen[64], std::make_pair(1, 0));
    EXPECT_EQ(seen[71], std::make_pair(1, 7));
    EXPECT_EQ(seen[72], std::make_pair(2, 0));
    EXPECT_EQ(seen[80], std::make_pair(1, 0));  // restart position
    EXPECT_EQ(State().PatternRows, 8);
    EXPECT_EQ(State().Pattern, 1);
}

TEST_F(PlayerTiming, OddSongBoundsStayInsideTheSong) {
    struct Case {
        const char* Name;
        uint16_t SongLength;
        uint16_t Restart;
        int OrderAfterEnd;
    };
    const Case cases[] = {
        {"restart beyond the song starts from the top", 2, 7, 0},
        {"song length 0 plays order 0", 0, 0, 0},
        {"restart within the song", 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        XmSong song = PlainSong(2, 2);
        song.Tempo = 1;
        song.Orders = {0, 0};
        // The length in the header is written apart from the order list, which keeps its two
        // entries, so the two can disagree.
        song.SongLengthField = c.SongLength;
        song.RestartPosition = c.Restart;
        Play(song);
        // With length 2, four rows pass and the fifth is the first after the end. With length 0,
        // order 0 alone is played and its two rows are over at the third.
        auto seen = Walk(*this, c.SongLength == 0 ? 3 : 5);
        EXPECT_EQ(seen.back().first, c.OrderAfterEnd);
        EXPECT_EQ(seen.back().second, 0);
        // A position past the end is cut to the last order: 1 for length 2, and 0 for length 0. At
        // speed 1 the next tick is a row time, so one row shows the result.
        ZSS_SetOrderPosition(40);
        Walk(*this, 1);
        EXPECT_EQ(State().Order, c.SongLength == 0 ? 0 : 1);
        EndPlay();
    }
}

TEST_F(PlayerTiming, SetOrderPositionActsAtTheNextRowTime) {
    XmSong song = PlainSong(2, 8);
    song.Orders = {0, 0, 0};
    Play(song);
    Step(3 * 6 + 2);  // row 3, tick 1
    ZSS_SetOrderPosition(9);
    EXPECT_EQ(State().JumpOrder, 2);
    EXPECT_EQ(State().BreakRow, 0);
    // Four more ticks finish row 3 (ticks 2 to 5). The request waits until then, and the row is
    // not cut short.
    Step(4);
    EXPECT_EQ(State().Order, 0);
    EXPECT_EQ(State().Row, 4);
    Step();
    EXPECT_EQ(State().Order, 2);
    EXPECT_EQ(State().Row, 1);
    EXPECT_EQ(ZSS_GetOrderPosition(), 2);
}

TEST_F(PlayerTiming, PatternBreakStartsTheNextOrderAtItsRow) {
    // The parameter is read as two decimal digits, high * 10 + low: 0x15 is row 15, and 0x0F is 0
    // * 10 + 15, also row 15. Rows 16 and 20 lie past the end of the next pattern and become row
    // 0.
    const std::pair<uint8_t, int> cases[] = {{0x05, 5}, {0x15, 15}, {0x16, 0}, {0x20, 0}, {0x0F, 15}};
    for (auto [param, row] : cases) {
        SCOPED_TRACE(param);
        XmSong song = SongWith({{1, 1, EffectCell(fx::PatternBreak, param)}}, 1);
        song.Orders = {0, 0};
        Play(song);
        auto seen = Walk(*this, 3);
        // Entry 0 is row 0, entry 1 is row 1 with the break, and entry 2 is the first row of order
        // 1.
        EXPECT_EQ(seen[2], std::make_pair(1, row));
        EndPlay();
    }
}

TEST_F(PlayerTiming, EmptyShortAndOversizedPatternsStayInTheBuffer) {
    XmSong song = PlainSong(2, 256);
    song.Tempo = 1;
    song.Patterns.push_back(XmEmptyPattern(0, 2));
    song.Patterns.push_back(XmEmptyPattern(4, 2));
    song.Patterns[0].At(255, 0) = EffectCell(fx::PositionJump, 3);  // jump from the last row into a missing record
    song.Orders = {1, 0, 2, 0};
    Play(song);
    // These edits come after the start but before the first tick, so no pattern has been unpacked
    // yet.
    Module->Orders[3] = 200;  // names no record
    Module->Patterns[0]->RowCount = 300;

    auto seen = Walk(*this, 1 + 256);
    EXPECT_EQ(seen[0], std::make_pair(0, 0));  // no rows: one empty row
    EXPECT_EQ(seen[1], std::make_pair(1, 0));
    EXPECT_EQ(seen[256], std::make_pair(1, 255));  // cut to the buffer's 256 rows
    EXPECT_EQ(State().PatternRows, 256);
    // The jump on row 255 still counts although the pattern ends there, so order 2 is passed over.
    // Order 3 has no pattern record and plays as 64 empty rows.
    EXPECT_EQ(Walk(*this, 1)[0], std::make_pair(3, 0));
    EXPECT_EQ(State().PatternRecord, nullptr);
    EXPECT_EQ(State().PatternRows, 64);
    Walk(*this, 63);
    EXPECT_EQ(State().Row, 64);
    // Order 3 is the last of the song, so its end leads back to order 0.
    Walk(*this, 1);
    EXPECT_EQ(State().Order, 0);
    // The record gets its loaded row count back before TearDown frees the module.
    Module->Patterns[0]->RowCount = 256;
}

TEST_F(PlayerTiming, PatternDataEndingEarlyLeavesTheRestEmpty) {
    XmSong song = PlainSong(2, 8);
    // Channel 0 of row 0 has a note; channel 1 announces a note and an instrument, then the data ends.
    song.Patterns[0].RawData = std::vector<uint8_t>{0x81, note::C4, 0x83, note::Cs4};
    ASSERT_TRUE(Load(song));
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    // The buffer exists once the preparation is done and is filled at the first row time, so the
    // pattern goes in between; Play() would leave no room for it. Zeros found later must have been
    // written by the unpacking and cannot be left from before.
    std::memset(ZSS_Player().RowBuffer, 0xAB, sizeof(ZSS_RowBufferRow) * ZSS_ROWBUFFER_ROWS);
    ASSERT_TRUE(ZSS_StartModulePlay());
    Step();
    EXPECT_EQ(ZSS_Player().RowBuffer[0][0].Note, note::C4);
    EXPECT_EQ(ZSS_Player().RowBuffer[0][1].Note, note::Cs4);
    EXPECT_EQ(ZSS_Player().RowBuffer[0][1].Instrument, 0);
    // One step is enough to check rows 1 to 7, since the whole pattern is unpacked when it is
    // entered. The fields are joined with "or", so one stray bit in any of them shows.
    for (int r = 1; r < 8; ++r)
        for (int c = 0; c < 2; ++c) {
            const ZSS_Cell& cell = ZSS_Player().RowBuffer[r][c];
            EXPECT_EQ(cell.Note | cell.Instrument | cell.Volume | cell.Effect | cell.Param, 0) << r << "," << c;
        }
}
