// A test that starts from the library's program-start device state, with console output captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "module/module.h"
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

// The end of a play as a program ends it: stop, release the preparation, free the module (null
// afterwards). False when a step fails, each failure reported with the step's name.
bool EndModulePlay(ZSS_Module*& module);
