// Sample upload: 8-bit points into card memory, one sample after the other.
#include <cstdlib>

#include "core/platform.h"
#include "devices/dos/gus.h"
#include "platform/dos/ports.h"

bool ZSS_GusLoadSample(ZSS_Sample* sample) {
    const bool wide = (sample->Flags & ZSS_SMP_16BIT) != 0;
    // The card plays 8-bit points only.
    const uint32_t n = wide ? sample->Length / 2 : sample->Length;
    if (uint64_t{n} + ZSS_GusNextFree + 1 > ZSS_GusDevice.MemorySize) return false;

    uint8_t* copy = static_cast<uint8_t*>(std::malloc(n > 0 ? n : 1));
    for (uint32_t i = 0; i < n; ++i) copy[i] = sample->Data == nullptr ? 0 : wide ? sample->Data[2 * i + 1] : sample->Data[i];
    // Every sample starts from silence, whatever its first point was.
    if (n > 0) copy[0] = 0;

    const uint16_t dataPort = ZSS_GusPortAt(ZSS_GusPort::DramData);
    ZSS_DisableInterrupts();
    uint8_t high = static_cast<uint8_t>(ZSS_GusNextFree >> 16);
    uint16_t low = static_cast<uint16_t>(ZSS_GusNextFree);
    ZSS_GusWrite8(ZSS_GusRegister::DramHigh, high);
    ZSS_GusWrite16(ZSS_GusRegister::DramLow, low);
    for (uint32_t i = 0; i < n; ++i) {
        ZSS_PortOut8(dataPort, copy[i]);
        ++low;
        if (low == 0) {
            ++high;
            ZSS_GusWrite8(ZSS_GusRegister::DramHigh, high);
        }
        ZSS_GusWrite16(ZSS_GusRegister::DramLow, low);
    }
    ZSS_EnableInterrupts();
    std::free(copy);

    if (ZSS_GusNextFree == 0) ZSS_GusFirstSample = sample;
    sample->DeviceData = ZSS_GusNextFree;
    ZSS_GusNextFree += n;
    return true;
}
