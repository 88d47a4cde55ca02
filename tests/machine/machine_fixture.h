// A freshly powered-on machine in the chosen clock mode, stopped again after the test.
#pragma once
#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/machine.h"

class MachineTest : public ::testing::Test {
protected:
    void StartMachine(ZSS_ClockMode mode) {
        ZSS_MachineStop();
        ZSS_MachineSelectMode(mode);
        ZSS_MachineReset();
        ZSS_MachineStart();
    }
    void TearDown() override {
        ZSS_MachineStop();
        ZSS_MachineReset();
    }
};
