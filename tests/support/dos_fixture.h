// The DOS platform brought up in stepped fast time, with the timer service at program start.
#pragma once
#include <gtest/gtest.h>

#include "core/platform.h"
#include "devices/dos/timer.h"
#include "platform/machine/clock.h"
#include "platform/machine/pit.h"

class DosTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine::SelectMode(machine::ClockMode::Stepped);
        ZSS_PlatformStartup();
        for (ZSS_TimerSlot& s : ZSS_TimerSlots) s = ZSS_TimerSlot{};
        ZSS_TimerDivisor = 0;
        ZSS_BiosClockRemainder = 0;
        ZSS_TimerHooked = false;
        ZSS_TimerSavedVector = ZSS_ProtectedVector{0, 0};
    }
    void TearDown() override { ZSS_PlatformShutdown(); }

    // Runs the machine up to and including the next PIT interrupt.
    static void RunInterrupts(int count) {
        for (int i = 0; i < count; ++i) machine::WaitUntil(machine::PitSnapshot().NextInterruptNs);
    }
};
