// Output through the emulated card: the time constant, the DSP start of each card type, the
// double buffer's order of play, the interrupt lines, and stop.
#include <vector>

#include "core/engine.h"
#include "core/platform.h"
#include "devices/dos/dma.h"
#include "devices/dos/irq.h"
#include "mixer/mixer.h"
#include "platform/dos/dos_memory.h"
#include "platform/machine/pic.h"
#include "platform/machine/vectors.h"
#include "player/player.h"
#include "tests/dosdevices/blaster_fixture.h"

namespace {

// Mixing calls since SetUp. The driver makes eight of them at each interrupt.
uint32_t Calls = 0;

// Marks every block with the number of the call that mixed it (plus one: zero is the buffer's
// own content before the first interrupt).
void MarkingRoutine() {
    // One call fills one eighth of a half, for example 7296 / 8 = 912 bytes.
    uint32_t bytes = ZSS_HalfBufferBytes / 8;
    uint8_t* block = ZSS_SelectorAddress(ZSS_Mixer().State->OutputSelector,
                                         static_cast<uint32_t>(ZSS_Mixer().State->OutputAddress), bytes);
    ASSERT_NE(block, nullptr);
    // The mark is a byte and would wrap to 0, the value of an untouched buffer, at call 256. The
    // order test checks marks up to 32.
    for (uint32_t i = 0; i < bytes; ++i) block[i] = static_cast<uint8_t>(Calls + 1);
    ++Calls;
}

class BlasterOutputTest : public BlasterTest {
protected:
    void SetUp() override {
        BlasterTest::SetUp();
        Calls = 0;
    }
    // A failed ASSERT leaves only this helper, not the test that called it. Output is cleared
    // after registration, so Lines() then holds just the messages of the start.
    void Start(const char* blaster, uint8_t major, uint8_t minor) {
        Machine(blaster, major, minor);
        ASSERT_TRUE(RegisterAndSelect());
        Output.clear();
        StartNs = machine::TimeNs();
        ASSERT_TRUE(ZSS_BlasterStart(MarkingRoutine));
    }
    // Machine time of `halves` halves after the start, and a little more.
    void PlayHalves(uint32_t halves) {
        // Bytes in a half over bytes per second: 872 / 21739 is about 40.1 ms, and 7296 / (45454 x
        // 2 x 2) nearly the same. The product with 1000000000 needs 64 bits.
        uint64_t halfNs = uint64_t{ZSS_HalfBufferBytes} * 1000000000u /
                          (uint64_t{ZSS_BlasterRate} * ((ZSS_BlasterDevice.Caps & ZSS_CAP_STEREO) ? 2 : 1) *
                           ((ZSS_BlasterDevice.Caps & ZSS_CAP_16BIT) ? 2 : 1));
        // Measured from StartNs, not from the previous call: PlayHalves(2) followed by
        // PlayHalves(6) ends after six halves, not eight. The additional half of a half puts the
        // stop between two interrupts, so rounding cannot add or drop one.
        machine::WaitUntil(StartNs + halves * halfNs + halfNs / 2);
    }
    std::vector<uint8_t> LastCommands(uint32_t n) {
        machine::SoundBlasterState s = machine::SoundBlasterSnapshot();
        uint32_t kept = s.CommandCount < 64 ? s.CommandCount : 64;
        // n must not exceed the commands kept, or the range would begin before the array.
        return std::vector<uint8_t>(s.Commands + kept - n, s.Commands + kept);
    }
    uint64_t StartNs = 0;
};

struct StartCase {
    const char* Blaster;
    uint8_t Major, Minor;
    uint16_t Rate;
    uint32_t HalfBytes;
    std::vector<uint8_t> DspStart;
    uint8_t Dma;
    ZSS_AudioFormat Format;
};

TEST_F(BlasterOutputTest, StartsEachCardType) {
    const StartCase cases[] = {
        {"A220 I5 D1", 2, 1, 21739, 872, {0x40, 0xD2, 0x48, 0x67, 0x03, 0x90}, 1, {21739, 1, 8}},
        {"A220 I7 D3", 3, 2, 21739, 1744, {0x40, 0xE9, 0x48, 0xCF, 0x06, 0x90}, 3, {21739, 2, 8}},
        {"A220 I5 D1 H5", 4, 13, 45454, 7296, {0x41, 0xB1, 0x8E, 0xB4, 0x30, 0x3F, 0x0E}, 5, {45454, 2, 16}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Blaster);
        TearDown();
        SetUp();
        Start(c.Blaster, c.Major, c.Minor);
        EXPECT_EQ(ZSS_BlasterDevice.Frequency, c.Rate);
        EXPECT_EQ(ZSS_HalfBufferBytes, c.HalfBytes);
        EXPECT_EQ(ZSS_BlasterDma, c.Dma);
        EXPECT_EQ(ZSS_Player().TickStep, 5965u);
        EXPECT_EQ(Lines(), (std::vector<std::string>{
                               "DEV_INIT: Mixing Frequency:" + std::to_string(c.Rate) + "Hz - Buffer Size:" +
                                   std::to_string(c.HalfBytes) + " bytes",
                               "DEV_INIT: Starting Sound Blaster output..."}));
        // The DSP is told the length of one half less one, low byte first: 872 bytes give 871,
        // sent as 0x67, 0x03. The 16-bit card counts words, so 7296 bytes give 3647, sent as 0x3F,
        // 0x0E.
        EXPECT_EQ(LastCommands(static_cast<uint32_t>(c.DspStart.size())), c.DspStart);
        machine::DmaChannelState dma = machine::DmaSnapshot(c.Dma);
        EXPECT_FALSE(dma.Masked);
        // The low two bits of an 8237 mode hold the channel number, which differs between the
        // rows, so they are masked out.
        EXPECT_EQ(dma.Mode & 0xFC, 0x58);
        // The 8237 is loaded with its count less one and covers both halves. Channels from 4 up
        // count words, so 2 x 7296 bytes are 7296 transfers, while 8-bit channel 1 needs 2 x 872 =
        // 1744.
        EXPECT_EQ(dma.BaseCount + 1u, c.Dma >= 4 ? c.HalfBytes : 2 * c.HalfBytes);
        machine::SoundBlasterState card = machine::SoundBlasterSnapshot();
        EXPECT_TRUE(card.Playing);
        EXPECT_EQ(card.SinkRate, c.Format.Rate);
        EXPECT_EQ(Captured.Format.Rate, c.Format.Rate);
        EXPECT_EQ(Captured.Format.Channels, c.Format.Channels);
        EXPECT_EQ(Captured.Format.Bits, c.Format.Bits);
        // Only the SB Pro is switched to stereo through its mixer.
        EXPECT_EQ((card.MixerOutput & 0x02) != 0, c.Major == 3);
        EXPECT_TRUE(ZSS_BlasterStop(MarkingRoutine));
    }
}

TEST_F(BlasterOutputTest, TimeConstantRoundsTheRate) {
    struct Case {
        uint16_t Caps;
        uint8_t CardType;
        uint16_t Requested;
        uint8_t Tc;
        uint16_t Played;
    };
    const Case cases[] = {
        {0x65, 2, 22050, 210, 21739}, {0x6D, 3, 22050, 233, 21739}, {0x7F, 4, 44100, 245, 45454},
        {0x6D, 3, 44100, 233, 21739},  // capped below an SB 16
        {0x65, 2, 8000, 130, 7936},    {0x7F, 4, 22050, 234, 22727},
    };
    for (const Case& c : cases) {
        // The calculation needs only these two settings; no card is plugged in.
        ZSS_BlasterDevice.Caps = c.Caps;
        ZSS_Blaster.CardType = c.CardType;
        uint16_t rate = c.Requested;
        // Replaces the rate with the one really played, 1000000 / (256 - constant), halved for
        // stereo. Constant 210 gives 1000000 / 46 = 21739 in mono; constant 245 gives 1000000 / 11
        // / 2 = 45454. The result may lie on either side of the request.
        EXPECT_EQ(ZSS_BlasterTimeConstant(rate), c.Tc) << c.Requested;
        EXPECT_EQ(rate, c.Played) << c.Requested;
    }
}

TEST_F(BlasterOutputTest, FirstTwoHalvesAreTheZeroedBufferThenEachHalfAsMixed) {
    Start("A220 I5 D1 H5", 4, 13);
    PlayHalves(6);
    machine::SoundBlasterState card = machine::SoundBlasterSnapshot();
    EXPECT_EQ(card.BlocksPlayed, 6u);
    EXPECT_EQ(card.Interrupts, 6u);
    // Six interrupts of eight calls each. The last 16 calls filled halves that have not been
    // played yet.
    EXPECT_EQ(Calls, 48u);
    const uint32_t half = ZSS_HalfBufferBytes, block = half / 8;
    ASSERT_EQ(Captured.Bytes.size(), 6u * half);
    for (uint32_t i = 0; i < 2 * half; ++i) ASSERT_EQ(Captured.Bytes[i], 0) << i;
    // The interrupt ending half 0 refills that half while half 1 plays, so a mix is heard two
    // halves later. Half 2 carries marks 1 to 8 and half 5 marks 25 to 32, each read in the middle
    // of its block.
    for (uint32_t h = 2; h < 6; ++h)
        for (uint32_t j = 0; j < 8; ++j)
            EXPECT_EQ(Captured.Bytes[h * half + j * block + block / 2], 8 * (h - 2) + j + 1) << h << " " << j;
    EXPECT_TRUE(ZSS_BlasterStop(MarkingRoutine));
}

TEST_F(BlasterOutputTest, IrqTenAcknowledgesBothControllers) {
    Start("A220 I10 D1 H5", 4, 13);
    machine::PicState pic = machine::PicSnapshot();
    EXPECT_EQ(pic.Mask[1] & 0x04, 0);
    EXPECT_EQ(pic.Mask[0] & 0x04, 0);
    EXPECT_EQ(ZSS_VectorHandler(machine::GetVector(0x72)), &ZSS_BlasterInterrupt);
    PlayHalves(4);
    EXPECT_EQ(Calls, 32u);  // an interrupt left in service would have stopped the next
    pic = machine::PicSnapshot();
    EXPECT_EQ(pic.InService[0], 0);
    EXPECT_EQ(pic.InService[1], 0);
    EXPECT_TRUE(ZSS_BlasterStop(MarkingRoutine));
    pic = machine::PicSnapshot();
    EXPECT_EQ(pic.Mask[1] & 0x04, 0x04);
    // The cascade line stays open after the stop, as the second controller's other interrupts need
    // it.
    EXPECT_EQ(pic.Mask[0] & 0x04, 0);
}

TEST_F(BlasterOutputTest, StopReleasesEverythingAndSilencesTheCard) {
    // Vector 0x0D belongs to IRQ 5. A recognisable value planted before the start shows whether
    // stop puts the old handler back.
    machine::SetVector(0x0D, ZSS_ProtectedVector{0x1234, 0x5678});
    Start("A220 I5 D1", 3, 2);
    PlayHalves(2);
    Output.clear();
    EXPECT_TRUE(ZSS_BlasterStop(MarkingRoutine));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"DEV_INIT: Sound Blaster output stopped."}));
    EXPECT_EQ(machine::GetVector(0x0D), (ZSS_ProtectedVector{0x1234, 0x5678}));
    EXPECT_TRUE(machine::DmaSnapshot(1).Masked);
    EXPECT_EQ(machine::PicSnapshot().Mask[0] & 0x20, 0x20);
    EXPECT_EQ(ZSS_DmaSelector, 0);
    EXPECT_EQ(ZSS_DosBlockCount(), 0u);
    EXPECT_FALSE(ZSS_Mixer().Ready);
    machine::SoundBlasterState card = machine::SoundBlasterSnapshot();
    EXPECT_FALSE(card.Playing);
    EXPECT_EQ(LastCommands(1), std::vector<uint8_t>{0xDA});
    uint32_t calls = Calls;
    // Lets the time of four more halves pass; a card still playing would raise interrupts and the
    // count would grow.
    PlayHalves(6);
    EXPECT_EQ(Calls, calls);
    // The mixer is left in stereo, and the card starts again.
    EXPECT_EQ(card.MixerOutput & 0x02, 0x02);
    ASSERT_TRUE(ZSS_BlasterStart(MarkingRoutine));
    EXPECT_TRUE(ZSS_BlasterStop(MarkingRoutine));
}

TEST_F(BlasterOutputTest, StartFailsWhenTheDspDoesNotReset) {
    Machine("A220 I5 D1 H5", 4, 13);
    ASSERT_TRUE(RegisterAndSelect());
    // Pulled only after registration succeeded, so the start itself meets the missing DSP. It must
    // fail before it prints anything or takes DOS memory.
    machine::SoundBlasterUnplug();
    Output.clear();
    EXPECT_FALSE(ZSS_BlasterStart(MarkingRoutine));
    EXPECT_TRUE(Output.empty());
    EXPECT_EQ(ZSS_DosBlockCount(), 0u);
}

TEST_F(BlasterOutputTest, StartFailsWithoutConventionalMemory) {
    Machine("A220 I5 D1 H5", 4, 13);
    ASSERT_TRUE(RegisterAndSelect());
    uint16_t segment, selector;
    uint32_t largest = 0;
    // Asks for more than there can be, 0xFFFF paragraphs or nearly 1 MB, just to learn the largest
    // free block. The next call takes that block, so the driver's buffer finds no room.
    ZSS_DpmiAllocateDosMemory(0xFFFF, &segment, &selector, &largest);
    ASSERT_TRUE(ZSS_DpmiAllocateDosMemory(largest, &segment, &selector));
    Output.clear();
    EXPECT_FALSE(ZSS_BlasterStart(MarkingRoutine));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"DEV_FAIL: ERROR! Failed to start Sound Blaster output!"}));
    EXPECT_FALSE(machine::SoundBlasterSnapshot().Playing);
    EXPECT_EQ(machine::DmaSnapshot(5).Masked, true);
}

}  // namespace
