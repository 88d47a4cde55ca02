// A test that starts from the library's program-start device state, with console output captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "tests/support/test_device.h"

class LibraryTest : public ::testing::Test {
protected:
    std::string Output;
    void SetUp() override {
        ResetDeviceState();
        ZSS_ConsoleCapture(&Output);
    }
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        ResetDeviceState();
    }
};
