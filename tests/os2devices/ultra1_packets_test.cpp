// The "ULTRA1$" packets' byte layout, which is the driver's interface: each packet's fields are
// chosen so that its bytes count up from 1, so a field out of place, too wide or too narrow shows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os2/ultra1_packets.h"

namespace {

// Starting at 1 keeps 0 out of these short packets, so a padding byte or an unset field cannot
// pass for a right one.
std::vector<uint8_t> Counting(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

// Holds the results as plain bytes, so that packets of different types can share one table.
struct PacketCase {
    const char* Name;
    uint32_t Size;
    std::vector<uint8_t> Encoded;
    std::vector<uint8_t> Reencoded;  // the counting bytes decoded and encoded again
};

template <class Packet> PacketCase Case(const char* name, const Packet& packet) {
    const gf1_packet::Bytes<Packet> bytes = gf1_packet::Encode(packet);
    const std::vector<uint8_t> counting = Counting(gf1_packet::Size<Packet>());
    // Decoding starts from raw bytes, not from the packet given, so this checks the way back as
    // well.
    const gf1_packet::Bytes<Packet> again = gf1_packet::Encode(gf1_packet::Decode<Packet>(counting.data()));
    return {name, gf1_packet::Size<Packet>(), {bytes.begin(), bytes.end()}, {again.begin(), again.end()}};
}

TEST(Ultra1Packets, EachPacketKeepsTheDriversLayoutBothWays) {
    using namespace gf1_packet;
    // Values are stored low byte first: 0x04030201 gives 1, 2, 3, 4. The start voice packet has
    // fields of 2, 4, 4, 4 and 1 bytes, 15 in all with no padding between them.
    const struct {
        PacketCase Packet;
        uint32_t Size;
    } cases[] = {
        {Case("card type", CardType{0x04030201}), 4},
        {Case("memory", Memory{0x04030201}), 4},
        {Case("version", Version{0x0201}), 2},
        {Case("voices", Voices{0x04030201}), 4},
        {Case("alloc memory", AllocMemory{0x04030201, 0x08070605, 0x09}), 9},
        {Case("upload", Upload{0x01, 0x05040302}), 5},
        {Case("start timer", StartTimer{0x0201, 0x03}), 3},
        {Case("stop timer", StopTimer{0x04030201}), 4},
        {Case("start voice", StartVoice{0x0201, 0x06050403, 0x0A090807, 0x0E0D0C0B, 0x0F}), 15},
        {Case("stop voice", StopVoice{0x0201}), 2},
        {Case("balance", Balance{0x0201, 0x03}), 3},
        {Case("frequency", Frequency{0x0201, 0x06050403}), 6},
        {Case("volume", Volume{0x0201, 0x0403, 0x05, 0x06}), 6},
        {Case("voice stopped", VoiceStopped{0x0201}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Packet.Name);
        // Case takes its size from the packet type, so it is compared with the number written in
        // the table; a wrong size would otherwise agree with itself.
        EXPECT_EQ(c.Packet.Size, c.Size);
        EXPECT_EQ(c.Packet.Encoded, Counting(c.Size));
        EXPECT_EQ(c.Packet.Reencoded, Counting(c.Size));
    }
}

}  // namespace
