// The audio system's completion event, on its own thread: it runs the whole sound server, one
// periodic call per chunk of the next buffer.
#include <atomic>

#include "core/engine.h"
#include "core/platform.h"
#include "devices/os2/dart.h"
#include "mixer/mixer.h"

void DartFillBuffer(uint32_t index) {
    MCI_MIX_BUFFER& buffer = DartBuffers[index];
    uint8_t* out = static_cast<uint8_t*>(buffer.pBuffer);
    uint32_t remaining = buffer.ulBufferLength;
    // The player's state is also touched by the program under the interrupt flag (the order
    // position): this context honours it as an interrupt would.
    ZSS_DisableInterrupts();
    ZSS_Mixer().State->OutputAddress = reinterpret_cast<uintptr_t>(out);
    while (remaining >= DartBytesPerCall) {
        DartRoutine();
        ZSS_Mixer().State->OutputAddress += DartBytesPerCall;
        remaining -= DartBytesPerCall;
    }
    ZSS_EnableInterrupts();
}

LONG DartEvent(ULONG status, MCI_MIX_BUFFER*, ULONG flags) {
    if (flags == MIX_WRITE_COMPLETE) {
        if (std::atomic_ref<bool>(DartStopRequested).load(std::memory_order_acquire)) {
            MCI_GENERIC_PARMS generic{};
            DartCommand(DartDeviceId, MCI_STOP, MCI_WAIT, &generic);
            DartStreamStopped();
            return 1;
        }
        DartFillBuffer(DartNextBuffer);
        DartMixSetup.pmixWrite(DartMixSetup.ulMixHandle, &DartBuffers[DartNextBuffer], 1);
        if (++DartNextBuffer > DartBufferCount - 1) DartNextBuffer = 0;
    } else if (flags == (MIX_STREAM_ERROR | MIX_READ_COMPLETE) || flags == (MIX_STREAM_ERROR | MIX_WRITE_COMPLETE)) {
        if (status == MIX_STATUS_OUT_OF_BUFFERS)
            DartMixSetup.pmixWrite(DartMixSetup.ulMixHandle, &DartBuffers[0], DartBufferCount);
    }
    return 1;
}
