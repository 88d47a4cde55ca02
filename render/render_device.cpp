#include "render/render_device.h"

#include <cstring>

#include "mixer/mixer.h"
#include "platform/console/console.h"
#include "player/player.h"

static constexpr uint32_t MaxBlockFrames = 128;

struct RenderOutput {
    uint32_t Rate;
    uint32_t BlockFrames;
    uint32_t FrameBytes;
    uint32_t ClockRemainder;  // clock units times Rate not yet given to TickStep
    uint8_t Block[MaxBlockFrames * 4];
};

static RenderOutput Output;

static bool RenderTrue() { return true; }

static bool RenderStart(ZSS_PeriodicRoutine) {
    std::memset(Output.Block, 0, sizeof Output.Block);
    Output.ClockRemainder = 0;
    RenderNextStep();
    ZSS_MixerInit(Output.Rate, Output.BlockFrames, 0, reinterpret_cast<uintptr_t>(Output.Block),
                  ZSS_RenderDevice.Mode);
    ZSS_Write("DEV_INIT: Starting ");
    ZSS_Write(ZSS_RenderDevice.Name.View());
    ZSS_WriteLine(" output...");
    return true;
}

static bool RenderStop(ZSS_PeriodicRoutine) {
    ZSS_MixerDone();
    ZSS_Write("DEV_INIT: ");
    ZSS_Write(ZSS_RenderDevice.Name.View());
    ZSS_WriteLine(" output stopped.");
    return true;
}

static ZSS_DeviceOps RenderOps = {RenderTrue,        RenderTrue,        RenderTrue,
                                  ZSS_MixLoadSample, ZSS_MixFreeSample, ZSS_DeviceReserved,
                                  RenderStart,       RenderStop,        ZSS_MixUpdateVoices};

ZSS_Device ZSS_RenderDevice;

void RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit) {
    // 8-bit output is unsigned, as WAV files keep it.
    uint16_t caps = ZSS_CAP_MIXED | (stereo ? ZSS_CAP_STEREO : ZSS_CAP_MONO) |
                    (sixteenBit ? ZSS_CAP_16BIT | ZSS_CAP_SIGNED : ZSS_CAP_8BIT | ZSS_CAP_UNSIGNED);
    ZSS_RenderDevice = ZSS_Device{};
    ZSS_RenderDevice.Ops = &RenderOps;
    ZSS_RenderDevice.Available = true;
    ZSS_RenderDevice.Name.Assign("Render (Mixed mode)");
    ZSS_RenderDevice.Caps = caps;
    ZSS_RenderDevice.MixFrequency = static_cast<uint16_t>(rate);
    ZSS_RenderDevice.MaxVoices = ZSS_MAX_VOICES;
    Output.Rate = rate;
    uint32_t frames = rate / 1000;
    Output.BlockFrames = frames == 0 ? 1 : (frames > MaxBlockFrames ? MaxBlockFrames : frames);
    Output.FrameBytes = (stereo ? 2u : 1u) * (sixteenBit ? 2u : 1u);
}

uint32_t RenderBlockFrames() { return Output.BlockFrames; }
const uint8_t* RenderBlock() { return Output.Block; }
uint32_t RenderFrameBytes() { return Output.FrameBytes; }

void RenderNextStep() {
    uint64_t units = uint64_t{ZSS_CLOCK_RATE} * Output.BlockFrames + Output.ClockRemainder;
    TickStep = static_cast<uint32_t>(units / Output.Rate);
    Output.ClockRemainder = static_cast<uint32_t>(units % Output.Rate);
}

void RenderFromFirstTick() {
    ZSS_PlayerState* s = PlayerState;
    s->TickAccumulator = s->TickPeriod > TickStep ? s->TickPeriod - TickStep : 0;
}

void RenderNextBlock() {
    ZSS_PlayerTimerTick();
    RenderNextStep();
}
