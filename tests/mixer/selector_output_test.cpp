// The mixer's blocks written through a segment: the DOS platform's selector for conventional
// memory, whose bytes are the emulated machine's.
#include <vector>

#include "core/engine.h"
#include "platform/dos/selectors.h"
#include "platform/machine/memory.h"
#include "tests/mixer/mixer_fixture.h"

constexpr uint16_t kUnsigned8 = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_UNSIGNED;

TEST_F(MixerTest, BlocksGoThroughTheConventionalMemorySelector) {
    const uint16_t selector = ZSS_ConventionalSelector();
    uint8_t* memory = machine::PhysicalMemory();
    TestSample s({64}, false, ZSS_SMP_LOOP, 0, 1);
    ASSERT_TRUE(ZSS_MixerInit(44100, 4, selector, 0x20000, kUnsigned8));
    std::memset(memory + 0x20000, 0xAA, 8);
    Play(0, s, 0, 64, 128);
    ZSS_MixUpdateVoices();
    EXPECT_EQ(std::vector<uint8_t>(memory + 0x20000, memory + 0x20006),
              (std::vector<uint8_t>{0x90, 0x90, 0x90, 0x90, 0xAA, 0xAA}));

    // The device moves the address between blocks; a block that does not fit is not written.
    ZSS_Mixer().State->OutputAddress = 0x20002;
    ZSS_MixUpdateVoices();
    EXPECT_EQ(memory[0x20005], 0x90);
    EXPECT_EQ(memory[0x20006], 0xAA);
    std::memset(memory + machine::CONVENTIONAL_SIZE - 3, 0xAA, 3);
    ZSS_Mixer().State->OutputAddress = machine::CONVENTIONAL_SIZE - 3;
    ZSS_MixUpdateVoices();
    EXPECT_EQ(memory[machine::CONVENTIONAL_SIZE - 1], 0xAA);
    ZSS_Mixer().State->OutputAddress = uintptr_t{1} << 40;
    ZSS_MixUpdateVoices();  // far outside any segment: nothing written, nothing read
}
