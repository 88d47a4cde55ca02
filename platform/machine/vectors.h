// The protected-mode interrupt vector table that hardware interrupts enter through. Its entries
// are the vectors the DPMI services hand out.
#pragma once
#include <cstdint>

#include "platform/dos/vectors.h"

namespace machine {

ZSS_ProtectedVector GetVector(uint8_t interrupt);
void SetVector(uint8_t interrupt, ZSS_ProtectedVector vector);
// Every vector empty.
void ResetVectors();

}  // namespace machine
