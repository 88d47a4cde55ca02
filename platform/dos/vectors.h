// Protected-mode interrupt vectors as the DPMI services take and give them.
#pragma once
#include <cstdint>

// A handler is a plain function in this emulation. A vector keeps the shape of a real one: the
// selector names the code segment it lives in, and the offset holds the function's host address
// (code segments are flat, so that address is its offset). Offset 0 means no handler.
using ZSS_InterruptHandler = void (*)();

struct ZSS_ProtectedVector {
    uint16_t Selector;
    uintptr_t Offset;
};

inline bool operator==(const ZSS_ProtectedVector& a, const ZSS_ProtectedVector& b) {
    return a.Selector == b.Selector && a.Offset == b.Offset;
}

inline ZSS_ProtectedVector ZSS_MakeVector(uint16_t selector, ZSS_InterruptHandler handler) {
    return ZSS_ProtectedVector{selector, reinterpret_cast<uintptr_t>(handler)};
}

inline ZSS_InterruptHandler ZSS_VectorHandler(ZSS_ProtectedVector vector) {
    return reinterpret_cast<ZSS_InterruptHandler>(vector.Offset);
}
