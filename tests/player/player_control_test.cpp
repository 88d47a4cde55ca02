// Preparation with its progress line, start, stop, release and the order position.
#include "core/engine.h"
#include "player_fixture.h"

using PlayerControl = PlayerTest;

static const std::string kSquare = "\xE2\x96\xA0";  // character 254 as UTF-8

// The four instruments hold 2 + 0 + 2 + 1 samples with data, so five loads are expected; the empty
// sample adds neither a mark nor a count.
static XmSong FiveSampleSong() {
    XmSong song = PlainSong();
    XmInstrument two = PlainInstrument();
    two.Samples.push_back(two.Samples[0]);
    XmInstrument empty = PlainInstrument();
    empty.Samples[0].Values.clear();  // skipped silently
    // The loop goes together with the values, so that the sample does not describe a loop over
    // data it no longer has.
    empty.Samples[0].Loop = XmLoop::None;
    empty.Samples[0].LoopLength = 0;
    song.Instruments = {two, empty, two, PlainInstrument()};
    return song;
}

TEST_F(PlayerControl, PreparationLoadsEverySampleAndShowsProgress) {
    ASSERT_TRUE(Load(FiveSampleSong()));
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    EXPECT_EQ(Output, "ZSS_PLAY: Initializing module player...\n"
                      "ZSS_PLAY: Loading samples to the player device...\n"
                      "ZSS_PLAY: " + kSquare + kSquare + kSquare + kSquare + kSquare + " [5] - DONE\n");
    EXPECT_EQ(ZSS_Voices().Active, 2);
    EXPECT_EQ(State().Bpm, 125);
    EXPECT_EQ(State().TickPeriod, 23863u);
    EXPECT_EQ(State().Speed, 6);
    // Speed 6 counts ticks 0 to 5, so a prepared player waits on the last tick of a row and the
    // first tick after the start begins row 0 at once.
    EXPECT_EQ(State().Tick, 5);
    // The start of the song is held as a pending jump to order 0, row 0, which the first row time
    // takes up.
    EXPECT_EQ(State().JumpOrder, 0);
    EXPECT_EQ(State().BreakRow, 0);
    EXPECT_FALSE(ZSS_Player().Running);

    Output.clear();
    // A refused free puts "!" in the progress line, yet the release still succeeds and clears the
    // player's pointers.
    Device->FreeResult = false;
    EXPECT_TRUE(ZSS_DoneModulePlay());
    EXPECT_EQ(Output, "ZSS_PLAY: Clearing samples from the player device...\n"
                      "ZSS_PLAY: !!!!! [5] - DONE\n");
    EXPECT_EQ(ZSS_Player().State, nullptr);
    EXPECT_EQ(ZSS_Player().Module, nullptr);
    EXPECT_EQ(ZSS_Player().RowBuffer, nullptr);
}

TEST_F(PlayerControl, RefusedSamplesCountInTheProgressLine) {
    XmSong song = PlainSong();
    song.Instruments[0].Samples.push_back(song.Instruments[0].Samples[0]);
    ASSERT_TRUE(Load(song));
    // Refused loads do not stop the preparation; the two samples show as two marks and are still
    // counted.
    Device->LoadResult = false;
    EXPECT_TRUE(ZSS_InitModulePlay(Module));
    EXPECT_NE(Output.find("ZSS_PLAY: !! [2] - DONE\n"), std::string::npos);
}

TEST_F(PlayerControl, WrongModulesAreRefusedSilently) {
    ZSS_Module unmarked{};
    EXPECT_FALSE(ZSS_InitModulePlay(nullptr));
    EXPECT_FALSE(ZSS_InitModulePlay(&unmarked));
    EXPECT_FALSE(ZSS_StartModulePlay());
    EXPECT_FALSE(ZSS_StopModulePlay());
    // Nothing prepared: release must not touch a missing module or state.
    EXPECT_FALSE(ZSS_DoneModulePlay());
    EXPECT_EQ(Output, "");
}

TEST_F(PlayerControl, MoreThan32ChannelsLeavesNothingPrepared) {
    ASSERT_TRUE(Load(PlainSong(32)));
    // The count is raised after loading, so that the preparation meets it and not the loader. It
    // gives up after its first message, before the one about loading samples.
    Module->ChannelCount = 33;
    EXPECT_FALSE(ZSS_InitModulePlay(Module));
    EXPECT_EQ(Output, "ZSS_PLAY: Initializing module player...\n");
    EXPECT_EQ(ZSS_Player().State, nullptr);
    EXPECT_EQ(ZSS_Player().Module, nullptr);
    EXPECT_FALSE(ZSS_StartModulePlay());
    // TearDown frees this module, so its record goes back to the count it was loaded with.
    Module->ChannelCount = 32;
}

TEST_F(PlayerControl, StartStopAndPositionFollowTheLifecycle) {
    ASSERT_TRUE(Load(PlainSong()));
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    // Starting sets the song volume back to 64, so a value left from before must not survive.
    ZSS_Player().SongVolume = 10;
    ASSERT_TRUE(ZSS_StartModulePlay());
    EXPECT_TRUE(ZSS_Player().Running);
    EXPECT_EQ(ZSS_Player().SongVolume, 64);
    EXPECT_EQ(Module->UseFlags, ZSS_MOD_PLAYING);
    // The step per call equals the tick period here, which makes one call of the periodic routine
    // exactly one tick.
    EXPECT_EQ(ZSS_Player().TickStep, 23863u);
    EXPECT_FALSE(ZSS_StartModulePlay());
    // A running player must be stopped before it can be released.
    EXPECT_FALSE(ZSS_DoneModulePlay());
    // Nothing is prepared for a module passed while running, so it is refused.
    EXPECT_FALSE(ZSS_InitModulePlay(Module));

    // Even when the device reports a failed stop, the player counts as stopped and the module
    // loses its playing mark; just the return value tells of the failure.
    Device->StopResult = false;
    EXPECT_FALSE(ZSS_StopModulePlay());
    EXPECT_FALSE(ZSS_Player().Running);
    EXPECT_EQ(Module->UseFlags, 0);
    EXPECT_EQ(ZSS_GetOrderPosition(), 0);
    ZSS_SetOrderPosition(5);  // ignored while stopped
    EXPECT_EQ(State().JumpOrder, 0);
}

TEST_F(PlayerControl, StartFailureKeepsThePlayerPrepared) {
    ASSERT_TRUE(Load(PlainSong()));
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    // A failed start takes back the running state but keeps the preparation, so a second start
    // works without preparing again.
    Device->StartResult = false;
    EXPECT_FALSE(ZSS_StartModulePlay());
    EXPECT_FALSE(ZSS_Player().Running);
    EXPECT_EQ(Module->UseFlags, 0);
    EXPECT_NE(ZSS_Player().State, nullptr);
    Device->StartResult = true;
    EXPECT_TRUE(ZSS_StartModulePlay());
}

TEST_F(PlayerControl, RestartResumesWhereItStopped) {
    XmSong song = PlainSong(2, 4);
    song.Orders = {0, 0, 0};
    Play(song);
    // Order 0 lasts 4 rows of 6 ticks, so tick 25 is the first of order 1.
    Step(4 * 6 + 1);
    EXPECT_EQ(ZSS_GetOrderPosition(), 1);
    ASSERT_TRUE(ZSS_StopModulePlay());
    // A stopped player reports position 0, while the place itself is kept: after the restart,
    // order 1 and row 1 are back before any tick has run.
    EXPECT_EQ(ZSS_GetOrderPosition(), 0);
    ASSERT_TRUE(ZSS_StartModulePlay());
    EXPECT_EQ(ZSS_GetOrderPosition(), 1);
    EXPECT_EQ(State().Row, 1);
}

TEST_F(PlayerControl, ADefaultTempoOf0PlaysAt125) {
    XmSong song = PlainSong();
    song.Bpm = 0;
    ASSERT_TRUE(Load(song));
    ASSERT_TRUE(ZSS_InitModulePlay(Module));
    EXPECT_EQ(State().Bpm, 125);
    EXPECT_EQ(State().TickPeriod, 23863u);
}
