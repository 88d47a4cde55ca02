// A freshly powered-on machine in the chosen clock mode, stopped again after the test.
#pragma once
#include <gtest/gtest.h>

#include "platform/machine/clock.h"
#include "platform/machine/machine.h"

class MachineTest : public ::testing::Test {
protected:
    void StartMachine(machine::ClockMode mode) {
        machine::Stop();
        machine::SelectMode(mode);
        machine::Reset();
        machine::Start();
    }
    void TearDown() override {
        machine::Stop();
        machine::Reset();
    }
};
