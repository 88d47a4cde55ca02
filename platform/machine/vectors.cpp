#include "platform/machine/vectors.h"

#include <mutex>

namespace machine {

// The program sets vectors while the event thread reads them to deliver interrupts.
static std::mutex VectorLock;
static ZSS_ProtectedVector Vectors[256];

ZSS_ProtectedVector GetVector(uint8_t interrupt) {
    std::lock_guard<std::mutex> lock(VectorLock);
    return Vectors[interrupt];
}

void SetVector(uint8_t interrupt, ZSS_ProtectedVector vector) {
    std::lock_guard<std::mutex> lock(VectorLock);
    Vectors[interrupt] = vector;
}

void ResetVectors() {
    std::lock_guard<std::mutex> lock(VectorLock);
    for (ZSS_ProtectedVector& v : Vectors) v = ZSS_ProtectedVector{0, 0};
}

}  // namespace machine
