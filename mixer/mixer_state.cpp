#include <cstdlib>

#include "mixer/mix_quality_state.h"
#include "mixer/mixer.h"

bool ZSS_MixerReady = false;
ZSS_MixerStateRecord* ZSS_MixerState = nullptr;

// Running out of memory while setting up output is fatal, as everywhere in the library.
static void* AllocateOrDie(size_t count, size_t size) {
    void* block = std::calloc(count, size);
    if (block == nullptr) std::abort();
    return block;
}

bool ZSS_MixerInit(uint32_t rate, uint32_t blockFrames, uint16_t selector, uintptr_t address,
                   uint16_t format) {
    if (ZSS_MixerReady) return false;
    auto* state = static_cast<ZSS_MixerStateRecord*>(AllocateOrDie(1, sizeof(ZSS_MixerStateRecord)));
    state->MixRate = rate;
    state->BlockFrames = blockFrames;
    // Sized for stereo whatever the format; at least one frame so a zero block size still owns a buffer.
    size_t frames = blockFrames == 0 ? 1 : blockFrames;
    state->MixBuffer = static_cast<int32_t*>(AllocateOrDie(2 * frames, sizeof(int32_t)));
    state->OutputAddress = address;
    state->OutputSelector = selector;
    state->OutputFormat = format;
    if (!ZSS_MixQualityStart(*state)) {
        std::free(state->MixBuffer);
        std::free(state);
        return false;
    }
    ZSS_MixerState = state;
    ZSS_MixerReady = true;
    return true;
}

bool ZSS_MixerDone() {
    if (!ZSS_MixerReady) return false;
    ZSS_MixQualityStop(*ZSS_MixerState);
    std::free(ZSS_MixerState->MixBuffer);
    std::free(ZSS_MixerState);
    ZSS_MixerState = nullptr;
    ZSS_MixerReady = false;
    return true;
}
