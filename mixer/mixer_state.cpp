#include <cstdlib>

#include "core/engine.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mixer.h"

bool ZSS_MixerInit(uint32_t rate, uint32_t blockFrames, uint16_t selector, uintptr_t address,
                   uint16_t format) {
    if (ZSS_Mixer().Ready) return false;
    // Sized for stereo whatever the format; at least one frame so a zero block size still owns a buffer.
    size_t frames = blockFrames == 0 ? 1 : blockFrames;
    auto* state = static_cast<ZSS_MixerStateRecord*>(std::calloc(1, sizeof(ZSS_MixerStateRecord)));
    // Not cleared: every block writes its frames before they are converted (the first voice
    // mixed fills them, or the block is cleared without one), and a seek restarts the mixer.
    int32_t* buffer = static_cast<int32_t*>(std::malloc(2 * frames * sizeof(int32_t)));
    // Out of memory: no output, and the device's start fails.
    if (state == nullptr || buffer == nullptr) {
        std::free(state);
        std::free(buffer);
        return false;
    }
    state->MixRate = rate;
    state->BlockFrames = blockFrames;
    state->MixBuffer = buffer;
    state->OutputAddress = address;
    state->OutputSelector = selector;
    state->OutputFormat = format;
    if (!ZSS_MixQualityStart(*state)) {
        std::free(buffer);
        std::free(state);
        return false;
    }
    ZSS_Mixer().State = state;
    ZSS_Mixer().Ready = true;
    return true;
}

bool ZSS_MixerDone() {
    if (!ZSS_Mixer().Ready) return false;
    ZSS_MixerRecord& mixer = ZSS_Mixer();
    ZSS_MixQualityStop(*mixer.State);
    std::free(mixer.State->MixBuffer);
    std::free(mixer.State);
    mixer.State = nullptr;
    mixer.Ready = false;
    return true;
}
