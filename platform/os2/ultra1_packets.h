// The parameter packets and data areas of the "ULTRA1$" requests (category 15), packed and
// little-endian. Each packet names its fields once, in order; the device builds its requests
// and the driver reads them through that one list, so the layout cannot differ between them.
#pragma once
#include <array>
#include <cstdint>
#include <type_traits>

namespace gf1_packet {

// GF1_GET_CARD_TYPE, data out.
struct CardType {
    uint32_t Type;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Type); }
};

// GF1_GET_MEMORY, data out.
struct Memory {
    uint32_t Kilobytes;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Kilobytes); }
};

// GF1_GET_VERSION, data out.
struct Version {
    uint16_t Number;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Number); }
};

// GF1_SET_VOICES, data in.
struct Voices {
    uint32_t Count;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Count); }
};

// GF1_ALLOC_MEMORY, parameters in and out: the driver rounds the size up to 32 bytes and
// answers with the card address.
struct AllocMemory {
    uint32_t Size;
    uint32_t Address;  // out
    uint8_t Kind;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Size);
        f(p.Address);
        f(p.Kind);
    }
};

// GF1_SET_UPLOAD, parameters: where the next DosWrite goes.
struct Upload {
    uint8_t Kind;
    uint32_t Address;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Kind);
        f(p.Address);
    }
};

// GF1_START_TIMER, parameters; the count is in steps of 320 microseconds.
struct StartTimer {
    uint16_t Timer;
    uint8_t Count;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Timer);
        f(p.Count);
    }
};

// GF1_STOP_TIMER, data in.
struct StopTimer {
    uint32_t Timer;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Timer); }
};

// GF1_START_VOICE, parameters: card addresses, and the mode's loop bits.
struct StartVoice {
    uint16_t Voice;
    uint32_t Start;
    uint32_t LoopStart;
    uint32_t End;
    uint8_t Mode;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Voice);
        f(p.Start);
        f(p.LoopStart);
        f(p.End);
        f(p.Mode);
    }
};

// GF1_STOP_VOICE, data in.
struct StopVoice {
    uint16_t Voice;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Voice); }
};

// GF1_SET_BALANCE, parameters; the position is 0 (left) to 15.
struct Balance {
    uint16_t Voice;
    uint8_t Position;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Voice);
        f(p.Position);
    }
};

// GF1_SET_FREQUENCY, parameters; sample points per second.
struct Frequency {
    uint16_t Voice;
    uint32_t Rate;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Voice);
        f(p.Rate);
    }
};

// GF1_SET_VOLUME, parameters; the level is 0..256, the ramp rate the card's.
struct Volume {
    uint16_t Voice;
    uint16_t Level;
    uint8_t RampRate;
    uint8_t RampMode;
    template <class P, class F> static constexpr void Fields(P& p, F&& f) {
        f(p.Voice);
        f(p.Level);
        f(p.RampRate);
        f(p.RampMode);
    }
};

// GF1_VOICE_STOPPED, data in and out.
struct VoiceStopped {
    uint16_t Value;  // in: the voice; out: its state, above 0 when it has stopped
    template <class P, class F> static constexpr void Fields(P& p, F&& f) { f(p.Value); }
};

template <class Packet> constexpr uint32_t Size() {
    uint32_t size = 0;
    Packet p{};
    Packet::Fields(p, [&size](auto& field) { size += sizeof field; });
    return size;
}

template <class Packet> using Bytes = std::array<uint8_t, Size<Packet>()>;

// `bytes` holds at least Size<Packet>() bytes.
template <class Packet> void Store(const Packet& packet, uint8_t* bytes) {
    Packet::Fields(packet, [&bytes](const auto& field) {
        for (uint32_t i = 0; i < sizeof field; ++i) *bytes++ = static_cast<uint8_t>(field >> (8 * i));
    });
}

template <class Packet> Bytes<Packet> Encode(const Packet& packet) {
    Bytes<Packet> bytes{};
    Store(packet, bytes.data());
    return bytes;
}

template <class Packet> Packet Decode(const uint8_t* bytes) {
    Packet packet{};
    Packet::Fields(packet, [&bytes](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        uint32_t value = 0;
        for (uint32_t i = 0; i < sizeof field; ++i) value |= uint32_t{*bytes++} << (8 * i);
        field = static_cast<Field>(value);
    });
    return packet;
}

}  // namespace gf1_packet
