// Selection, initialisation, shut-down and forwarding of the device list, driven through test
// devices in place of the build's drivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/system.h"
#include "core/voice.h"
#include "platform/console/console.h"
#include "tests/support/library_test.h"

namespace {

// Takes a device list through its life on in-memory devices: registration, automatic selection,
// initialisation, output start and stop, and shut-down. Register puts the test devices in the
// list, then a test calls the library and compares the returned bool with the shared state behind
// ZSS_Devices() and ZSS_Voices(). The devices log the calls that reach them, which lets Count tell
// a refusal made by the library from one made by the device. The order matters to the library:
// initialisation needs a selection, and shut-down is refused until running output has been
// stopped.
class DeviceListTest : public LibraryTest {
protected:
    // Registers the devices as the build would and forgets what registration printed.
    void Register(std::vector<TestDevice*> devices) {
        // The drivers have to be in place before ZSS_RegisterDevices runs, since that call builds
        // the list from them. Clearing Output and Calls afterwards lets a test compare the text
        // exactly and count calls from zero.
        UseTestDrivers(devices);
        ZSS_RegisterDevices();
        Output.clear();
        for (TestDevice* d : devices) d->Calls.clear();
    }
    static int Count(const TestDevice& d, const std::string& call) {
        int n = 0;
        for (const std::string& c : d.Calls) n += c == call;
        return n;
    }
    // Does nothing when called; the tests only need its address, to see that the same routine
    // reaches the device and ZSS_Devices().OutputRoutine.
    static void Tick() {}
};

TEST_F(DeviceListTest, AutomaticSelectionTakesTheFirstDeviceThatAnswers) {
    struct Case {
        const char* Title;
        std::vector<const char*> Names;
        std::vector<bool> Answers;  // Detect results at selection time
        // Positions count from 1 because List[0] holds the current device, so position 2 is
        // devices[1] and Names[1].
        int Selected;               // list position, -1 none
    };
    const Case cases[] = {
        {"Gravis before Sound Blaster", {"Gravis Ultrasound", "Sound Blaster 16/ASP", "No Sound (Mixed mode)"}, {true, true, true}, 1},
        {"Gravis silent", {"Gravis Ultrasound", "Sound Blaster 16/ASP", "No Sound (Mixed mode)"}, {false, true, true}, 2},
        {"only no-sound", {"No Sound (Mixed mode)"}, {true}, 1},
        {"no card answers", {"Gravis Ultrasound", "Sound Blaster 16/ASP"}, {false, false}, -1},
        {"empty list", {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        // Without a fresh state the selection of one case would carry over into the next, and the
        // cases that expect -1 could find an old device.
        ResetDeviceState();
        std::vector<TestDevice*> devices;
        for (std::size_t i = 0; i < c.Names.size(); ++i) devices.push_back(&MakeTestDevice(static_cast<int>(i), c.Names[i]));
        Register(devices);
        // Set only after registration, because a device that is absent while registering is left
        // out of the list. Here it must be listed first and then fail to answer the selection.
        for (std::size_t i = 0; i < devices.size(); ++i) devices[i]->Present = c.Answers[i];

        bool selected = ZSS_AutoSelectDevice();
        EXPECT_EQ(selected, c.Selected > 0);
        EXPECT_EQ(ZSS_Devices().SelectedIndex, c.Selected);
        EXPECT_EQ(ZSS_Devices().Selected, c.Selected > 0);
        if (c.Selected > 0) {
            EXPECT_EQ(Output, std::string("ZSS_INIT: Selected Device - ") + c.Names[c.Selected - 1] + "\n");
            EXPECT_EQ(ZSS_Devices().List[0], &devices[c.Selected - 1]->Record);
            EXPECT_EQ(ZSS_Devices().CurrentOps, &devices[c.Selected - 1]->Ops);
            // Devices after the one that answered are not asked.
            for (std::size_t i = c.Selected; i < devices.size(); ++i) EXPECT_EQ(Count(*devices[i], "Detect"), 0);
        } else {
            EXPECT_EQ(Output, "ZSS_FAIL: Failed To Auto Select Device!\n");
            EXPECT_EQ(ZSS_Devices().List[0], nullptr);
        }
        Output.clear();
    }
}

TEST_F(DeviceListTest, SelectionTakesTheOfferedFrequencyAndMode) {
    // The last argument is the mode the device offers. After selection the record's Frequency
    // equals its MixFrequency, 22050, and its Mode equals 0x6D.
    TestDevice& sb = MakeTestDevice(0, "Sound Blaster PRO", 0x6D);
    sb.Record.MixFrequency = 22050;
    Register({&sb});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    EXPECT_EQ(sb.Record.Frequency, 22050);
    EXPECT_EQ(sb.Record.Mode, 0x6D);
}

TEST_F(DeviceListTest, InitialisationNeedsASelectedDeviceThatAgrees) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    // 77 differs from the 128 that a successful initialisation writes, so finding it again further
    // down shows that a refusal by the device leaves the global volume alone.
    ZSS_Voices().GlobalVolume = 77;
    EXPECT_FALSE(ZSS_InitDevice());  // nothing selected yet
    EXPECT_EQ(Count(d, "Init"), 0);

    ASSERT_TRUE(ZSS_AutoSelectDevice());
    d.InitResult = false;
    EXPECT_FALSE(ZSS_InitDevice());
    EXPECT_EQ(ZSS_Voices().Table, nullptr);
    EXPECT_FALSE(ZSS_Devices().Ready);
    EXPECT_EQ(ZSS_Voices().GlobalVolume, 77);

    // The selection survives the failed attempt, so the same device can be initialised again
    // without selecting it anew.
    d.InitResult = true;
    EXPECT_TRUE(ZSS_InitDevice());
    ASSERT_NE(ZSS_Voices().Table, nullptr);
    EXPECT_TRUE(ZSS_Devices().Ready);
    EXPECT_EQ(ZSS_Voices().GlobalVolume, 128);
}

TEST_F(DeviceListTest, SecondInitialisationIsRefusedButResetsGlobalVolume) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());
    ZSS_Voice* table = ZSS_Voices().Table;
    // A marker inside the table: if the refused call cleared or replaced the voices, 33 would be
    // lost or the pointer would differ.
    table[5].Volume = 33;
    ZSS_Voices().GlobalVolume = 5;

    EXPECT_FALSE(ZSS_InitDevice());
    // A false result does not mean that nothing changed: the volume goes from 5 back to 128, while
    // the table stays and the device sees no second Init.
    EXPECT_EQ(ZSS_Voices().GlobalVolume, 128);
    EXPECT_EQ(ZSS_Voices().Table, table);
    EXPECT_EQ(table[5].Volume, 33);
    EXPECT_EQ(Count(d, "Init"), 1);
}

TEST_F(DeviceListTest, EveryInitialisationStartsFromAClearVoiceTable) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());
    // Dirties the whole table, up to ZSS_MAX_VOICES, so that a partial clear at the next
    // initialisation would show. The table is fetched anew each time because shut-down sets the
    // pointer to null.
    for (uint32_t i = 0; i < ZSS_MAX_VOICES; ++i) ZSS_Voices().Table[i].Flags = ZSS_VF_ACTIVE;
    ASSERT_TRUE(ZSS_DoneDevice());
    EXPECT_EQ(ZSS_Voices().Table, nullptr);
    ASSERT_TRUE(ZSS_InitDevice());
    for (uint32_t i = 0; i < ZSS_MAX_VOICES; ++i) EXPECT_EQ(ZSS_Voices().Table[i].Flags, 0u) << "voice " << i;
}

TEST_F(DeviceListTest, ShutDownWaitsUntilOutputHasStopped) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());
    ASSERT_TRUE(ZSS_StartOutput(Tick));
    ZSS_Voice* table = ZSS_Voices().Table;

    EXPECT_FALSE(ZSS_DoneDevice());
    EXPECT_FALSE(ZSS_InitDevice());  // also refused while running
    EXPECT_TRUE(ZSS_Devices().Ready);
    EXPECT_EQ(ZSS_Voices().Table, table);
    // The refusal comes before the device is asked, so running output never loses its voice table
    // or its device.
    EXPECT_EQ(Count(d, "Done"), 0);

    // Once output has stopped, the same shut-down call succeeds and clears List[0], CurrentOps and
    // the table together.
    ASSERT_TRUE(ZSS_StopOutput());
    EXPECT_TRUE(ZSS_DoneDevice());
    EXPECT_FALSE(ZSS_Devices().Ready);
    EXPECT_EQ(ZSS_Voices().Table, nullptr);
    EXPECT_EQ(ZSS_Devices().List[0], nullptr);
    EXPECT_EQ(ZSS_Devices().CurrentOps, nullptr);
    EXPECT_TRUE(ZSS_Devices().Selected);  // the selection outlives the shut-down
    EXPECT_FALSE(ZSS_DoneDevice());   // nothing left to shut down
}

TEST_F(DeviceListTest, FailedShutDownStillReleasesTheVoiceTableAndStopsForwarding) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());
    d.DoneResult = false;

    EXPECT_FALSE(ZSS_DoneDevice());
    EXPECT_EQ(ZSS_Voices().Table, nullptr);
    EXPECT_FALSE(ZSS_Devices().Ready);
    // List[0] alone therefore does not tell whether calls are forwarded: it still names the device
    // here, yet loading a sample and starting output are both refused.
    EXPECT_EQ(ZSS_Devices().List[0], &d.Record);  // kept: Done did not succeed
    ZSS_Sample sample{};
    EXPECT_FALSE(ZSS_LoadSample(&sample));
    EXPECT_FALSE(ZSS_StartOutput(Tick));
    EXPECT_EQ(Count(d, "LoadSample") + Count(d, "StartOutput"), 0);
}

TEST_F(DeviceListTest, ActiveVoiceCountIsBoundedByTableAndDevice) {
    struct Case {
        uint16_t MaxVoices;
        uint32_t Count;
        bool Accepted;
    };
    // The limit is the smaller of 32 and the device's own maximum: 256 gives 32, so 33 is refused,
    // and 16 gives 16, so 17 is refused. Zero voices is a valid count.
    const Case cases[] = {
        {32, 32, true}, {32, 33, false}, {256, 32, true}, {256, 33, false},
        {16, 16, true}, {16, 17, false}, {32, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.MaxVoices << ", count " << c.Count);
        ResetDeviceState();
        TestDevice& d = MakeTestDevice(0, "Test", 0x56, c.MaxVoices);
        Register({&d});
        ASSERT_TRUE(ZSS_AutoSelectDevice());
        // 7 is not among the requested counts, so reading it back shows that a refused call keeps
        // the old value. A selected device is enough here; no initialisation takes place.
        ZSS_Voices().Active = 7;
        EXPECT_EQ(ZSS_SetActiveVoices(c.Count), c.Accepted);
        EXPECT_EQ(ZSS_Voices().Active, c.Accepted ? c.Count : 7u);
    }
}

TEST_F(DeviceListTest, OutputStartsOnceAndAFailedStopCanBeRetried) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    EXPECT_FALSE(ZSS_StartOutput(Tick));  // no device yet
    EXPECT_FALSE(ZSS_StopOutput());
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());

    EXPECT_FALSE(ZSS_StopOutput());  // not running: the device is not asked
    EXPECT_TRUE(ZSS_StartOutput(Tick));
    EXPECT_FALSE(ZSS_StartOutput(Tick));
    EXPECT_EQ(Count(d, "StartOutput"), 1);
    EXPECT_EQ(d.Routine, &Tick);
    EXPECT_EQ(ZSS_Devices().OutputRoutine, &Tick);

    // A device that fails to stop leaves OutputRunning set, which is what allows the second
    // attempt to reach it.
    d.StopResult = false;
    EXPECT_FALSE(ZSS_StopOutput());
    EXPECT_TRUE(ZSS_Devices().OutputRunning);
    d.StopResult = true;
    EXPECT_TRUE(ZSS_StopOutput());
    EXPECT_FALSE(ZSS_Devices().OutputRunning);
    // Of the four stop calls only the last two reach the device; the one without a selection and
    // the one before the start are turned away earlier.
    EXPECT_EQ(Count(d, "StopOutput"), 2);
}

TEST_F(DeviceListTest, FailedStartLeavesOutputStopped) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    ASSERT_TRUE(ZSS_InitDevice());
    d.StartResult = false;
    EXPECT_FALSE(ZSS_StartOutput(Tick));
    EXPECT_FALSE(ZSS_Devices().OutputRunning);
    // Shut-down goes through because the failed start did not mark output as running.
    EXPECT_TRUE(ZSS_DoneDevice());
}

TEST_F(DeviceListTest, SamplesGoToTheCurrentDeviceOnly) {
    TestDevice& d = MakeTestDevice(0, "Test");
    Register({&d});
    ZSS_Sample sample{};
    EXPECT_FALSE(ZSS_LoadSample(&sample));
    EXPECT_FALSE(ZSS_FreeSample(&sample));
    ASSERT_TRUE(ZSS_AutoSelectDevice());
    d.LoadResult = false;
    EXPECT_FALSE(ZSS_LoadSample(&sample));  // the device's refusal comes back
    d.LoadResult = true;
    EXPECT_TRUE(ZSS_LoadSample(&sample));
    EXPECT_TRUE(ZSS_FreeSample(&sample));
    // The refused load and the successful one both reached the device; the load tried before
    // selection did not.
    EXPECT_EQ(Count(d, "LoadSample"), 2);
    EXPECT_EQ(Count(d, "FreeSample"), 1);
}

TEST_F(DeviceListTest, ReservedSlotAcceptsAnyValue) {
    EXPECT_TRUE(ZSS_DeviceReserved(0));
    EXPECT_TRUE(ZSS_DeviceReserved(0xFFFFFFFFu));
}

}  // namespace
