// A DOS machine in stepped time with an emulated Sound Blaster whose sound is kept in memory,
// and the driver's state as at program start.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "devices/dos/blaster.h"
#include "platform/console/console.h"
#include "platform/dos/dpmi.h"
#include "platform/machine/clock.h"
#include "platform/machine/dma8237.h"
#include "platform/machine/machine.h"
#include "platform/machine/soundblaster.h"
#include "tests/support/card_sound.h"
#include "tests/support/test_files.h"

inline CardSound Captured;

class BlasterTest : public ::testing::Test {
protected:
    std::string Output;

    void SetUp() override {
        machine::Stop();
        machine::SelectMode(machine::ClockMode::Stepped);
        machine::Reset();
        ZSS_DpmiReset();
        machine::DmaReset();
        Captured = CardSound{};
        Output.clear();
        ZSS_Blaster = ZSS_BlasterConfig{};
        ZSS_BlasterDevice = ZSS_Device{};
        machine::Start();
        ZSS_ConsoleCapture(&Output);
    }
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        machine::Stop();
        machine::SoundBlasterUnplug();
        machine::Reset();
        ::unsetenv("BLASTER");
    }
    // The card jumpered as BLASTER says (nothing plugged in when it names no port).
    void Machine(const char* blaster, uint8_t major, uint8_t minor) {
        ::setenv("BLASTER", blaster, 1);
        machine::SoundBlasterJumpers jumpers;
        if (machine::SoundBlasterJumpersFrom(blaster, &jumpers)) {
            ASSERT_TRUE(machine::SoundBlasterPlugIn(major, minor, jumpers, &CardSoundOps<Captured>));
        }
    }
    // A fresh machine with an SB16 jumpered at 220h, IRQ 5, DMA 1 and 5, whatever BLASTER says.
    void SB16AtTheUsualPlaceWith(const char* blaster) {
        TearDown();
        SetUp();
        machine::SoundBlasterJumpers jumpers{0x220, 5, 1, 5};
        ASSERT_TRUE(machine::SoundBlasterPlugIn(4, 13, jumpers, &CardSoundOps<Captured>));
        ::setenv("BLASTER", blaster, 1);
    }
    std::vector<std::string> Lines() const { return EndedLines(Output); }
    // Registers the driver and selects it as the core would.
    bool RegisterAndSelect() {
        ZSS_RegisterBlasterDevice();
        ZSS_BlasterDevice.Frequency = ZSS_BlasterDevice.MixFrequency;
        ZSS_BlasterDevice.Mode = ZSS_BlasterDevice.Caps;
        return ZSS_BlasterDevice.Available;
    }
};
