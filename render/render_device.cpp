#include "render/render_device.h"

#include <algorithm>
#include <cstring>

#include "core/rules.h"
#include "mixer/mixer.h"
#include "mixer/stereo_turn.h"
#include "platform/console/console.h"
#include "player/player.h"
#include "render/render_blocks.h"

// 4096 frames: a tick at 32 BPM lasts 3445 frames at 44.1 kHz, and the mix buffer (8 bytes a
// stereo frame) stays within a processor's first-level cache.
static constexpr uint32_t MaxBlockFrames = 4096;
// Writes of at least this much; the buffer keeps room for one more block beyond it.
static constexpr uint32_t FlushBytes = 256 * 1024;
static constexpr uint32_t BufferBytes = FlushBytes + MaxBlockFrames * 8;  // up to float stereo frames

struct RenderOutput {
    RenderClock Clock;
    uint32_t MaxBlocks;   // base blocks in one block at most
    uint32_t FrameBytes;
    uint16_t Bits;
    bool Stereo;
    uint32_t NextStep;    // TickStep of the next call
    uint32_t MixedFrames; // of the block the last call mixed, not yet kept
    uint32_t KeptBytes;
    uint32_t TickFramesLeft;  // under FT2's tick length: frames of the current tick not yet mixed
    alignas(64) uint8_t Buffer[BufferBytes];
};

static RenderOutput Output;

static bool RenderTrue() { return true; }

static bool RenderStart(ZSS_PeriodicRoutine) {
    Output.Clock.Remainder = 0;
    Output.MixedFrames = 0;
    Output.KeptBytes = 0;
    Output.TickFramesLeft = 0;
    // The first call covers one base block, as any call that ticks the player starts one.
    Output.NextStep = RenderClockStep(Output.Clock, 1);
    RenderNextStep();
    ZSS_MixerInit(Output.Clock.Rate, Output.Clock.BaseFrames * Output.MaxBlocks, 0,
                  reinterpret_cast<uintptr_t>(Output.Buffer), ZSS_RenderDevice.Mode);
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

// Besides the output address between blocks, the device sets the mixer's block length, within
// the buffer the mixer was set up with.
static void MixBlock(uint32_t frames) {
    uint8_t* at = Output.Buffer + Output.KeptBytes;
    ZSS_MixerState->BlockFrames = frames;
    ZSS_MixerState->OutputAddress = reinterpret_cast<uintptr_t>(at);
    ZSS_MixUpdateVoices();
    // The mixer puts the right channel first; the files want the left one first.
    if (Output.Stereo) ZSS_AudioTurnStereo(at, frames, Output.Bits);
    Output.MixedFrames = frames;
}

// FT2's tick length: each call mixes the rest of a tick, at most a full block, and asks for the
// next tick exactly when the tick's frames are all mixed. The tick the call has just played sets
// the length from the BPM it left.
static uint32_t Ft2TickBlock() {
    if (Output.TickFramesLeft == 0) {
        const uint64_t frames = uint64_t{Output.Clock.Rate} * 5 / (2u * PlayerState->Bpm);
        Output.TickFramesLeft = frames == 0 ? 1 : static_cast<uint32_t>(frames);
    }
    const uint32_t most = Output.Clock.BaseFrames * Output.MaxBlocks;
    const uint32_t frames = std::min(Output.TickFramesLeft, most);
    Output.TickFramesLeft -= frames;
    Output.NextStep = Output.TickFramesLeft == 0 ? PlayerState->TickPeriod : 0;
    return frames;
}

// The block's length is chosen here, after the call's ticks, when the tick period that the
// song now runs at is known.
static void RenderUpdateVoices() {
    if (!ZSS_MixerReady) return;
    if (ZSS_Follows(ZSS_FT2_TICK_FRAMES) && PlayerState != nullptr && PlayerState->Bpm != 0 &&
        PlayerState->TickPeriod != 0) {
        MixBlock(Ft2TickBlock());
        return;
    }
    uint32_t blocks = 1;
    if (Output.MaxBlocks > 1 && PlayerState != nullptr) {
        RenderPlan plan =
            RenderPlanBlock(Output.Clock, PlayerState->TickAccumulator, PlayerState->TickPeriod, Output.MaxBlocks);
        blocks = plan.Blocks;
        Output.NextStep = plan.Step;
    } else {
        Output.NextStep = RenderClockStep(Output.Clock, 1);
    }
    MixBlock(blocks * Output.Clock.BaseFrames);
}

static ZSS_DeviceOps RenderOps = {RenderTrue,        RenderTrue,        RenderTrue,
                                  ZSS_MixLoadSample, ZSS_MixFreeSample, ZSS_DeviceReserved,
                                  RenderStart,       RenderStop,        RenderUpdateVoices};

ZSS_Device ZSS_RenderDevice;

void RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit, bool longBlocks) {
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
    Output.Clock = RenderClock{rate, RenderBaseFrames(rate), 0};
    Output.MaxBlocks = longBlocks ? MaxBlockFrames / Output.Clock.BaseFrames : 1;
    Output.Bits = sixteenBit ? 16 : 8;
    Output.Stereo = stereo;
    Output.FrameBytes = (stereo ? 2u : 1u) * (sixteenBit ? 2u : 1u);
}

void RenderUseFloat() {
    ZSS_RenderDevice.Caps = static_cast<uint16_t>((ZSS_RenderDevice.Caps & ~(ZSS_CAP_8BIT | ZSS_CAP_UNSIGNED)) |
                                                  ZSS_CAP_FLOAT | ZSS_CAP_SIGNED);
    Output.Bits = 32;
    Output.FrameBytes = (Output.Stereo ? 2u : 1u) * 4u;
}

void RenderNextStep() { TickStep = Output.NextStep; }

uint32_t RenderKeepBlock(uint64_t limit) {
    const uint32_t frames = limit < Output.MixedFrames ? static_cast<uint32_t>(limit) : Output.MixedFrames;
    Output.KeptBytes += frames * Output.FrameBytes;
    Output.MixedFrames = 0;
    return frames;
}

bool RenderBufferFull() { return Output.KeptBytes >= FlushBytes; }

const uint8_t* RenderKept(uint32_t& frames) {
    frames = Output.KeptBytes / Output.FrameBytes;
    return Output.Buffer;
}

void RenderClearKept() { Output.KeptBytes = 0; }

uint32_t RenderFrameBytes() { return Output.FrameBytes; }

void RenderFromFirstTick() {
    ZSS_PlayerState* s = PlayerState;
    s->TickAccumulator = s->TickPeriod > TickStep ? s->TickPeriod - TickStep : 0;
}

void RenderNextBlock() {
    ZSS_PlayerTimerTick();
    RenderNextStep();
}

const uint8_t* RenderBlock(uint32_t& frames) {
    frames = Output.MixedFrames;
    return Output.Buffer + Output.KeptBytes;
}
