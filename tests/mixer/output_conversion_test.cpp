/*
 * Checks how 32-bit mix sums become output bytes. The sums are written straight into MixBuffer or
 * mixed there from voices by ZSS_MixUpdateVoices; conversion then shifts each down by 8 bits,
 * clips it to 16 bits and, for 8-bit output, keeps the upper byte, offset by 128 when unsigned.
 * Each pass of a loop over formats ends with ZSS_MixerDone, because ZSS_MixerInit refuses a mixer
 * that is still set up.
 */
#include <algorithm>

#include "core/engine.h"
#include "tests/mixer/mixer_fixture.h"

constexpr uint16_t kSigned8 = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_SIGNED;
constexpr uint16_t kUnsigned8 = ZSS_CAP_8BIT | ZSS_CAP_MONO | ZSS_CAP_UNSIGNED;

TEST_F(MixerTest, ConversionShiftsClipsAndFormats) {
    struct Case {
        int32_t value;
        uint16_t wide;
        uint8_t signedByte, unsignedByte;
    };
    // 0x123456 shows the whole path: shifted down by 8 it is 0x1234, its upper byte is 0x12, and
    // adding 128 gives 0x92. The shift rounds down, so -1 stays -1 while 255 becomes 0; 8388608
    // and -8388609 become 32768 and -32769, the first values past each limit, and clip.
    const Case cases[] = {
        {-256, 0xFFFF, 0xFF, 0x7F},       {0, 0x0000, 0x00, 0x80},        {8388608, 0x7FFF, 0x7F, 0xFF},
        {INT32_MAX, 0x7FFF, 0x7F, 0xFF},  {-8388609, 0x8000, 0x80, 0x00}, {INT32_MIN, 0x8000, 0x80, 0x00},
        {255, 0x0000, 0x00, 0x80},        {-1, 0xFFFF, 0xFF, 0x7F},       {0x123456, 0x1234, 0x12, 0x92},
    };
    const uint16_t formats[] = {kMono16, ZSS_CAP_16BIT, kSigned8, kUnsigned8};
    for (uint16_t format : formats) {
        Start(44100, std::size(cases), format);
        for (size_t i = 0; i < std::size(cases); ++i) ZSS_Mixer().State->MixBuffer[i] = cases[i].value;
        ZSS_MixConvert();
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << format << ": " << cases[i].value);
            if (format & ZSS_CAP_16BIT)
                EXPECT_EQ(output[2 * i] | (output[2 * i + 1] << 8), cases[i].wide);  // signed bit ignored
            else
                EXPECT_EQ(output[i], (format & ZSS_CAP_SIGNED) ? cases[i].signedByte : cases[i].unsignedByte);
        }
        ZSS_MixerDone();
    }
}

// Silence in every format, and exactly one block written: the marker bytes after it stay.
TEST_F(MixerTest, NoVoicesGiveOneBlockOfSilence) {
    // The byte count is 5 frames times channels times bytes per value, so 16-bit stereo fills 5 *
    // 2 * 2 = 20, and output[bytes] is the first byte past the block.
    struct Case {
        uint16_t format;
        uint32_t bytes;
        uint8_t silence;
    };
    const Case cases[] = {
        {kMono16, 10, 0x00}, {kStereo16, 20, 0x00}, {kSigned8, 5, 0x00},
        {kUnsigned8, 5, 0x80}, {kUnsigned8 | ZSS_CAP_STEREO, 10, 0x80},
    };
    for (const Case& c : cases) {
        for (uint16_t voices : std::initializer_list<uint16_t>{0, 32}) {
            SCOPED_TRACE(testing::Message() << c.format << "/" << voices);
            Start(44100, 5, c.format);
            ZSS_Voices().Active = voices;  // 32 zero-filled voices play nothing either
            ZSS_Mixer().State->MixBuffer[0] = 12345;  // left over from an earlier block
            ZSS_MixUpdateVoices();
            for (uint32_t i = 0; i < c.bytes; ++i) ASSERT_EQ(output[i], c.silence) << i;
            EXPECT_EQ(output[c.bytes], 0xAA);
            ZSS_MixerDone();
        }
    }
}

TEST_F(MixerTest, FullScaleLevels) {
    struct Case {
        uint16_t format;
        bool wide;
        int point;
        uint8_t panning;
        std::vector<int> out;  // 16-bit output values of one frame
    };
    // At volume 64, panning p weighs the first value by p + 1 and the second by 256 - p. At 255
    // the weights are 256 and 1: 32767 * 256 >> 8 = 32767 and 32767 * 1 >> 8 = 127. Mono weighs by
    // 64, so 32767 * 64 >> 8 = 8191. An 8-bit point counts 256 times, so 127 gives 127 * 64 =
    // 8128.
    const Case cases[] = {
        {kStereo16, true, 32767, 255, {32767, 127}},
        {kStereo16, true, 32767, 0, {127, 32767}},
        {kStereo16, true, -32768, 128, {-16512, -16384}},
        {kMono16, true, 32767, 128, {8191}},
        {kMono16, false, 127, 128, {8128}},
        {kMono16, false, -128, 128, {-8192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        Start(44100, 1, c.format);
        TestSample s({c.point}, c.wide, ZSS_SMP_LOOP, 0, c.wide ? 2 : 1);
        Play(0, s, 0, 64, c.panning);
        ZSS_MixUpdateVoices();
        for (size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(static_cast<int16_t>(output[2 * i] | (output[2 * i + 1] << 8)), c.out[i]);
        ZSS_MixerDone();
    }
}

TEST_F(MixerTest, ThirtyTwoFullVoicesClipOnlyAtConversion) {
    Start(44100, 2, kStereo16);
    TestSample s({32767, -32768}, true, ZSS_SMP_LOOP, 0, 4);
    // The frequency equals the output rate, so each frame moves on one point: frame 0 reads 32767
    // and frame 1 reads -32768.
    for (uint32_t i = 0; i < 32; ++i) Play(i, s, 44100, 64, 255);
    ZSS_MixUpdateVoices();
    // 32 * 32767 * 256 is 268427264, about an eighth of what 32 bits can hold, so the sum must
    // arrive whole. The second channel has weight 1 and does not clip: 32 * 32767 >> 8 = 4095, the
    // bytes FF 0F.
    EXPECT_EQ(Buffer(0), 32 * 32767 * 256);
    EXPECT_EQ(Buffer(2), 32 * -32768 * 256);
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 8),
              (std::vector<uint8_t>{0xFF, 0x7F, 0xFF, 0x0F, 0x00, 0x80, 0x00, 0xF0}));
}

// A device without a buffer of its own converts into the mix buffer itself.
TEST_F(MixerTest, ConversionMayOverwriteTheMixBuffer) {
    Start(44100, 3, kStereo16);
    int32_t* buffer = ZSS_Mixer().State->MixBuffer;
    ZSS_Mixer().State->OutputAddress = reinterpret_cast<uintptr_t>(buffer);
    const int32_t values[] = {256, -512, 768, -1024, 1280, 0x7FFFFFFF};
    std::memcpy(buffer, values, sizeof values);
    // Value i is read from byte 4 * i and written to byte 2 * i, so a pass from front to back does
    // not overwrite a sum still to be read; another order could.
    ZSS_MixConvert();
    int16_t converted[6];
    std::memcpy(converted, buffer, sizeof converted);
    EXPECT_EQ(std::vector<int16_t>(converted, converted + 6), (std::vector<int16_t>{1, -2, 3, -4, 5, 32767}));
}

// Blocks long enough for the conversion's wide steps convert value for value as the rule says,
// into a buffer of the device's and into the mix buffer itself, and stop at the block's end.
TEST_F(MixerTest, LongBlocksConvertValueForValue) {
    const uint16_t formats[] = {kStereo16, kMono16, kSigned8, kUnsigned8, kUnsigned8 | ZSS_CAP_STEREO};
    const int32_t edges[] = {0, -1, 255, 256, -256, -257, 8388607, 8388608, -8388608, -8388609, INT32_MAX, INT32_MIN};
    for (uint16_t format : formats) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << format << (inPlace ? " in place" : ""));
            // Neither 37 mono nor 74 stereo values are a multiple of 4, so steps of 4, 8 or 16
            // values leave some over at the end of the block.
            const uint32_t frames = 37;
            const uint32_t values = frames * ((format & ZSS_CAP_STEREO) ? 2 : 1);
            Start(44100, frames, format);
            int32_t* buffer = ZSS_Mixer().State->MixBuffer;
            std::vector<int32_t> mixed(values);
            // The fixed seed repeats the same values on each run. Every third value is an edge,
            // and even the 37 mono values have 13 such places, enough for all 12 edges.
            uint32_t noise = 99;
            for (uint32_t i = 0; i < values; ++i) {
                noise = noise * 1664525u + 1013904223u;
                mixed[i] = i % 3 == 0 ? edges[(i / 3) % std::size(edges)] : static_cast<int32_t>(noise) >> (noise & 7);
            }
            // The vector stays as the reference, since converting in place destroys the sums in
            // the buffer.
            std::memcpy(buffer, mixed.data(), values * sizeof(int32_t));
            uint8_t* out = output.data();
            if (inPlace) {
                out = reinterpret_cast<uint8_t*>(buffer);
                ZSS_Mixer().State->OutputAddress = reinterpret_cast<uintptr_t>(buffer);
            }
            ZSS_MixConvert();
            const bool wide = (format & ZSS_CAP_16BIT) != 0;
            for (uint32_t i = 0; i < values; ++i) {
                // The shift rounds down: -257 >> 8 is -2, not the -1 that division would give.
                const int32_t w = std::clamp(mixed[i] >> 8, -32768, 32767);
                if (wide)
                    ASSERT_EQ(static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), w) << i;
                else
                    ASSERT_EQ(out[i], static_cast<uint8_t>((w >> 8) + ((format & ZSS_CAP_SIGNED) ? 0 : 128))) << i;
            }
            if (!inPlace) {
                EXPECT_EQ(output[values * (wide ? 2 : 1)], 0xAA);
            }
            ZSS_MixerDone();
        }
    }
}

// A stereo block as the voices leave it, packed, converts as its exact sums would: in the
// buffer's order or left first, into a buffer of the device's or into the mix buffer itself,
// over lengths that end inside and outside the conversion's wide steps.
TEST_F(MixerTest, PackedStereoConvertsAsItsExactSums) {
    const int32_t edges[] = {0, -1, 255, 256, -256, -257, 8388607, 8388608, -8388608, -8388609, INT32_MAX, INT32_MIN};
    for (uint16_t format : {kStereo16, uint16_t{kUnsigned8 | ZSS_CAP_STEREO}, uint16_t{kSigned8 | ZSS_CAP_STEREO}}) {
        for (uint32_t frames : {1u, 3u, 4u, 8u, 29u}) {
            for (bool leftFirst : {false, true}) {
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(testing::Message() << format << "/" << frames << (leftFirst ? " left first" : "")
                                                    << (inPlace ? " in place" : ""));
                    Start(44100, frames, format);
                    ZSS_MixerStateRecord& state = *ZSS_Mixer().State;
                    state.LeftFirst = leftFirst;
                    std::vector<int32_t> exact(2 * size_t{frames});
                    uint32_t noise = frames;
                    // Adding the frame count to the edge index varies the first edge: blocks of 1,
                    // 3, 4, 8 and 29 frames start at edges 1, 3, 4, 8 and 5, so even short blocks
                    // try different ones.
                    for (size_t i = 0; i < exact.size(); ++i) {
                        noise = noise * 1664525u + 1013904223u;
                        // The sums of 32 voices stay far inside 32 bits; the edges try the clipping.
                        exact[i] = i % 3 == 0 ? edges[(i / 3 + frames) % std::size(edges)]
                                              : static_cast<int32_t>(noise) >> (2 + noise % 8);
                    }
                    for (uint32_t f = 0; f < frames; ++f) {
                        // The second value fills the upper 32 bits and the first is added
                        // sign-extended, so a negative first value takes 1 from the upper half.
                        // With -1 and 5 the pair is 0x00000004FFFFFFFF: the upper half holds 4,
                        // and reading it back must add the 1 again.
                        const uint64_t pair = (uint64_t{static_cast<uint32_t>(exact[2 * f + 1])} << 32) +
                                              static_cast<uint64_t>(int64_t{exact[2 * f]});
                        std::memcpy(state.MixBuffer + 2 * f, &pair, sizeof pair);
                        ASSERT_EQ(Buffer(2 * f), exact[2 * f]);
                        ASSERT_EQ(Buffer(2 * f + 1), exact[2 * f + 1]);
                    }
                    uint8_t* out = output.data();
                    if (inPlace) {
                        out = reinterpret_cast<uint8_t*>(state.MixBuffer);
                        state.OutputAddress = reinterpret_cast<uintptr_t>(state.MixBuffer);
                    }
                    ZSS_MixConvertPacked();
                    const bool wide = (format & ZSS_CAP_16BIT) != 0;
                    for (uint32_t i = 0; i < 2 * frames; ++i) {
                        // i ^ 1 swaps the two values of a frame: with left first, output 0 comes
                        // from exact[1] and output 1 from exact[0].
                        const int32_t w = std::clamp(exact[leftFirst ? i ^ 1 : i] >> 8, -32768, 32767);
                        if (wide)
                            ASSERT_EQ(static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8)), w) << i;
                        else
                            ASSERT_EQ(out[i], static_cast<uint8_t>((w >> 8) + ((format & ZSS_CAP_SIGNED) ? 0 : 128)))
                                << i;
                    }
                    if (!inPlace) {
                        EXPECT_EQ(output[2 * frames * (wide ? 2 : 1)], 0xAA);
                    }
                    ZSS_MixerDone();
                }
            }
        }
    }
}
