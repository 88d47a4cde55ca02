// The OS/2 platform under a test: the machine clock in stepped time, and when asked a GF1 card
// with its kernel driver, their sound kept in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device.h"
#include "platform/console/console.h"
#include "platform/machine/clock.h"
#include "platform/machine/gf1.h"
#include "platform/os2/dart_audio.h"
#include "platform/os2/kernel.h"
#include "platform/os2/ultra1_driver.h"
#include "tests/support/card_sample.h"
#include "tests/support/card_sound.h"
#include "tests/support/test_files.h"

// The two ways out of the OS/2 platform, each into a recording of its own.
inline CardSound DartSound;
inline CardSound Gf1Sound;

class Os2Test : public ::testing::Test {
protected:
    std::string Output;
    void SetUp() override {
        machine::Stop();
        // Stepped: machine time moves only as far as a test waits, so what a test reads after a
        // step does not depend on how fast the host runs.
        machine::SelectMode(machine::ClockMode::Stepped);
        os2emu::DartAudioUse(&CardSoundOps<DartSound>);
        os2emu::MciLogClear();
        ZSS_ConsoleCapture(&Output);
        machine::Start();
    }
    void TearDown() override {
        ZSS_ConsoleCapture(nullptr);
        os2emu::DartAudioShutdown();
        os2emu::DartAudioUse(nullptr);
        os2emu::Ultra1Remove();
        machine::Stop();
        machine::Gf1Unplug();
    }
    // A card of `kb` KB with its driver reporting `reportedKb`, card type and version.
    void InstallCard(uint32_t kb = 1024, uint32_t reportedKb = 1024, uint8_t type = 1, uint16_t version = 112) {
        ASSERT_TRUE(machine::Gf1PlugIn(os2emu::ULTRA1_PORT, kb, 255, &CardSoundOps<Gf1Sound>));
        ASSERT_TRUE(os2emu::Ultra1Install(os2emu::ULTRA1_PORT, reportedKb, type, version));
    }
    std::vector<std::string> Lines() const { return EndedLines(Output); }
};
