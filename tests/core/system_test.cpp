// The start-up transcript: banner, driver registration and loader registration.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/device.h"
#include "core/system.h"
#include "platform/console/console.h"
#include "tests/support/library_test.h"

namespace {

// Compares what ZSS_InitSystem prints, line by line, with a transcript assembled from the build
// constants. Lines cuts the captured text at newlines and marks a last line that lacks one, so a
// missing line end fails the comparison. Transcript supplies the expected lines for a given device
// section and outcome, and ExpectTranscript checks the toolchain line by pattern before comparing
// the rest exactly. The drivers have to be installed with UseTestDrivers before the start-up call.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start) + "<unended>");
    return lines;
}

// Reads the name from the build itself, so the expectation holds whoever compiled the library.
std::string ExpectedBuilder() { return ZSS_BuilderName[0] != '\0' ? ZSS_BuilderName : "an unknown guy"; }

class SystemTest : public LibraryTest {
protected:
    // Registration lines a test device prints: none; the count lines and the rest are the system's.
    std::vector<std::string> Transcript(const std::vector<std::string>& deviceLines, bool ready) {
        // Date and time are taken from the build constants because they change with the build. The
        // empty strings stand for blank lines, and the placeholder must stay at index 3, where
        // ExpectTranscript puts its counterpart.
        std::vector<std::string> lines = {
            std::string("ZSS_INIT: Zentari Sound Server version 0.2.1 [") + ZSS_BuildDate + "] for TEST",
            "ZSS_INIT: Copyright (C) The Zentari developers. All rights reserved.",
            "ZSS_INIT: Compiled by : " + ExpectedBuilder() + " at " + ZSS_BuildTime,
            "<toolchain>",
            "",
            "ZSS_INIT: Device Drivers Initialization...",
        };
        lines.insert(lines.end(), deviceLines.begin(), deviceLines.end());
        lines.insert(lines.end(), {"", "ZSS_INIT: Module Loaders Initialization...",
                                   "LDR_INIT: FastTracker 2 .XM loader 1.1.11",
                                   "LDR_INIT: 1 Module Loader(s) Initialized",
                                   std::string("ZSS_INIT: System initialization ") + (ready ? "completted." : "FAILED!")});
        return lines;
    }
    // The toolchain line is checked for its form; everything else must match exactly.
    void ExpectTranscript(const std::vector<std::string>& expected) {
        std::vector<std::string> actual = Lines(Output);
        // Guards the access to actual[3]. On failure ASSERT leaves only this helper, and the
        // calling test continues.
        ASSERT_GT(actual.size(), 3u);
        EXPECT_TRUE(std::regex_match(actual[3], std::regex(R"(ZSS_INIT: (GNU|Clang) C\+\+ Version : \d+\.\d+\.\d+)")))
            << actual[3];
        actual[3] = "<toolchain>";
        EXPECT_EQ(actual, expected);
    }
};

TEST_F(SystemTest, BuildConstantsHaveTheirForms) {
    EXPECT_STREQ(ZSS_LibraryVersion, "0.2.1");
    // Only the shape can be tested, as the values differ from build to build.
    EXPECT_TRUE(std::regex_match(ZSS_BuildDate, std::regex(R"(\d{4}/\d{2}/\d{2})"))) << ZSS_BuildDate;
    EXPECT_TRUE(std::regex_match(ZSS_BuildTime, std::regex(R"(\d{2}:\d{2}:\d{2})"))) << ZSS_BuildTime;
}

TEST_F(SystemTest, StartUpWithDevicesAndTheLoaderCompletes) {
    TestDevice& gus = MakeTestDevice(0, "Gravis Ultrasound");
    TestDevice& sb = MakeTestDevice(1, "Sound Blaster 16/ASP");
    TestDevice& none = MakeTestDevice(2, "No Sound (Mixed mode)");
    gus.Present = false;  // its probe finds nothing: the next device takes its place
    UseTestDrivers({&gus, &sb, &none});

    EXPECT_TRUE(ZSS_InitSystem());
    ExpectTranscript(Transcript({"ZSS_INIT: 2 Device Driver(s) Initialized"}, true));
    EXPECT_EQ(ZSS_CompiledBy.View(), ExpectedBuilder());
    EXPECT_EQ(ZSS_Devices().Count, 2u);
    // The absent device leaves no gap: the second driver moves up to position 1. Counting starts
    // at 1 because slot 0 is kept for the current device.
    EXPECT_EQ(ZSS_Devices().List[1], &sb.Record);
    EXPECT_EQ(ZSS_Devices().List[2], &none.Record);
}

TEST_F(SystemTest, StartUpWithoutDevicesWarnsAndStillRegistersLoaders) {
    TestDevice& gus = MakeTestDevice(0, "Gravis Ultrasound");
    gus.Present = false;
    // An empty driver list and a driver that finds no hardware must look the same from outside: a
    // warning, a false result and a count of 0, with the loader lines still printed.
    for (std::vector<TestDevice*> drivers : {std::vector<TestDevice*>{}, std::vector<TestDevice*>{&gus}}) {
        SCOPED_TRACE(drivers.size());
        // Output grows from call to call, so the text of the first round would spoil the
        // comparison in the second.
        Output.clear();
        UseTestDrivers(drivers);
        EXPECT_FALSE(ZSS_InitSystem());
        ExpectTranscript(Transcript({"ZSS_INIT: WARNING! No Device Drivers Initialized!"}, false));
        EXPECT_EQ(ZSS_Devices().Count, 0u);
    }
}

TEST_F(SystemTest, SecondStartUpRegistersAgainFromAnEmptyList) {
    TestDevice& a = MakeTestDevice(0, "A");
    TestDevice& b = MakeTestDevice(1, "B");
    TestDevice& c = MakeTestDevice(2, "C");
    UseTestDrivers({&a, &b, &c});
    ASSERT_TRUE(ZSS_InitSystem());
    // Drops the first transcript so that the second start-up is compared on its own.
    Output.clear();
    EXPECT_TRUE(ZSS_InitSystem());
    ExpectTranscript(Transcript({"ZSS_INIT: 3 Device Driver(s) Initialized"}, true));
    // Three and not six: the second start-up does not append to the list left by the first.
    EXPECT_EQ(ZSS_Devices().Count, 3u);
    // The log is not cleared in between, so it shows one registration per start-up and no other
    // call to the device.
    EXPECT_EQ(a.Calls, (std::vector<std::string>{"Register", "Register"}));
}

}  // namespace
