#include "platform/machine/vectors.h"

#include <mutex>

// The program sets vectors while the event thread reads them to deliver interrupts.
static std::mutex VectorLock;
static ZSS_ProtectedVector Vectors[256];

ZSS_ProtectedVector ZSS_MachineGetVector(uint8_t interrupt) {
    std::lock_guard<std::mutex> lock(VectorLock);
    return Vectors[interrupt];
}

void ZSS_MachineSetVector(uint8_t interrupt, ZSS_ProtectedVector vector) {
    std::lock_guard<std::mutex> lock(VectorLock);
    Vectors[interrupt] = vector;
}

void ZSS_MachineResetVectors() {
    std::lock_guard<std::mutex> lock(VectorLock);
    for (ZSS_ProtectedVector& v : Vectors) v = ZSS_ProtectedVector{0, 0};
}
