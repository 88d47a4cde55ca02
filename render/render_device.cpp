#include "render/render_device.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/platform.h"
#include "core/rules.h"
#include "mixer/mix_quality_state.h"
#include "mixer/mixer.h"
#include "mixer/stereo_turn.h"
#include "player/player.h"
#include "render/render_blocks.h"
#include "render/song_follower.h"
#include "mixer/mix_voice.h"

// The default engine's buffer, where zssrender gathers its blocks.
alignas(64) static uint8_t DefaultBuffer[ZSS_RENDER_BUFFER_BYTES];

static bool RenderTrue() { return true; }

// The clock from the song's start, and the mixer unless the device only measures.
static bool StartClock(ZSS_RenderOutput& out) {
    out.Clock.Remainder = 0;
    out.MixedFrames = 0;
    out.KeptBytes = 0;
    out.TickFramesLeft = 0;
    out.PassFrames = 0;
    out.Passing = false;
    out.BlockPassed = false;
    out.BlockPending = false;
    out.PendingFrames = 0;
    out.BlockSkip = 0;
    out.LevelFrames = 0;
    out.StartsActive = 0;
    // The first call covers one base block, as any call that ticks the player starts one.
    out.NextStep = ZSS_RenderClockStep(out.Clock, 1);
    ZSS_RenderNextStep();
    if (out.PassesAll) return true;
    if (!ZSS_MixerInit(out.Clock.Rate, out.Clock.BaseFrames * out.MaxBlocks, 0, reinterpret_cast<uintptr_t>(out.Buffer),
                       out.Device.Mode))
        return false;
    // The files and the caller's buffers want the left channel first: the system's mix writes it
    // so (the quality path's blocks are turned after mixing).
    ZSS_Mixer().State->LeftFirst = true;
    return true;
}

static bool RenderStart(ZSS_PeriodicRoutine) {
    ZSS_RenderOutput& out = ZSS_Render();
    if (out.Buffer == nullptr || !StartClock(out)) return false;
    ZSS_Write("DEV_INIT: Starting ");
    ZSS_Write(out.Device.Name.View());
    ZSS_WriteLine(" output...");
    return true;
}

static bool RenderStop(ZSS_PeriodicRoutine) {
    ZSS_MixerDone();
    ZSS_Write("DEV_INIT: ");
    ZSS_Write(ZSS_Render().Device.Name.View());
    ZSS_WriteLine(" output stopped.");
    return true;
}

// Mixes a block of `frames` frames, whose first `skip` frames lie before the end of a pass, into
// the buffer after what it keeps. The system's mix keeps nothing from frame to frame but the
// voices' positions: those frames are passed as well and the block is mixed from there, the
// very frames a whole block has. The quality path's filters and ramps need the whole block.
static void MixFrames(ZSS_RenderOutput& out, uint32_t frames, uint32_t skip) {
    ZSS_MixerStateRecord& mixer = *ZSS_Mixer().State;
    out.BlockSkip = skip;
    if (skip != 0 && mixer.Quality == nullptr) {
        ZSS_MixAdvanceVoices(skip);
        ZSS_MixSettleVoices();
        frames -= skip;
        out.BlockSkip = 0;
    }
    if (out.KeepsVoiceStarts) ZSS_RenderKeepVoiceStarts(frames);
    uint8_t* at = out.Buffer + out.KeptBytes;
    mixer.BlockFrames = frames;
    mixer.OutputAddress = reinterpret_cast<uintptr_t>(at);
    ZSS_MixUpdateVoices();
    // The quality path puts the right channel first, as the cards take it; the files want the
    // left one first.
    if (out.Stereo && mixer.Quality != nullptr) ZSS_AudioTurnStereo(at, frames, out.Bits);
    out.MixedFrames = frames;
}

// What a pass left for its end: the voices' levels and the frames they still owe.
static void SettlePass() {
    if (ZSS_Voices().LevelsDeferred) ZSS_SettleVoiceLevels();
    ZSS_MixSettleVoices();
}

// Besides the output address between blocks, the device sets the mixer's block length, within
// the buffer the mixer was set up with.
static void MixBlock(ZSS_RenderOutput& out, uint32_t frames) {
    // A seek passes whole blocks up to the one that holds its end, and stops at the song's end
    // (the row that comes round again), whose block is mixed for a song that loops on.
    if (out.PassesAll || (out.PassFrames >= frames && !ZSS_Follower().Repeated)) {
        // The song's course does not depend on the voices' positions: a measurement leaves them.
        out.BlockPassed = true;
        if (!out.PassesAll) {
            out.PassFrames -= frames;
            // The quality path mixes the last blocks before the pass's end and drops them, so
            // that its ramps, fades and tails stand as a whole render leaves them.
            const ZSS_MixQualityState* quality = ZSS_Mixer().Ready ? ZSS_Mixer().State->Quality : nullptr;
            if (quality != nullptr && out.PassFrames < ZSS_MixQualityPreRoll(*quality)) {
                SettlePass();
                MixFrames(out, frames, 0);
                return;
            }
            ZSS_MixAdvanceVoices(frames);
        }
        out.MixedFrames = frames;
        return;
    }
    out.BlockPassed = false;
    if (out.Passing) SettlePass();
    const uint32_t skip = ZSS_Follower().Repeated ? 0 : static_cast<uint32_t>(out.PassFrames);
    out.PassFrames = 0;
    if (out.Passing) {
        // The block that ends a pass is mixed when its frames are wanted, which a seek leaves to
        // the render after it.
        out.Passing = false;
        out.BlockPending = true;
        out.PendingFrames = frames;
        out.BlockSkip = skip;
        out.MixedFrames = 0;
        return;
    }
    MixFrames(out, frames, 0);
}

// FT2's tick length: each call mixes the rest of a tick, at most a full block, and asks for the
// next tick exactly when the tick's frames are all mixed. The tick the call has just played sets
// the length from the BPM it left.
static uint32_t Ft2TickBlock(ZSS_RenderOutput& out, const ZSS_PlayerState& s) {
    if (out.TickFramesLeft == 0) {
        const uint64_t frames = uint64_t{out.Clock.Rate} * 5 / (2u * s.Bpm);
        out.TickFramesLeft = frames == 0 ? 1 : static_cast<uint32_t>(frames);
    }
    const uint32_t most = out.Clock.BaseFrames * out.MaxBlocks;
    const uint32_t frames = std::min(out.TickFramesLeft, most);
    out.TickFramesLeft -= frames;
    out.NextStep = out.TickFramesLeft == 0 ? s.TickPeriod : 0;
    return frames;
}

// The block's length is chosen here, after the call's ticks, when the tick period that the
// song now runs at is known.
static uint32_t PlanFrames(ZSS_RenderOutput& out) {
    const ZSS_PlayerState* s = ZSS_Player().State;
    if (ZSS_Follows(ZSS_FT2_TICK_FRAMES) && s != nullptr && s->Bpm != 0 && s->TickPeriod != 0)
        return Ft2TickBlock(out, *s);
    uint32_t blocks = 1;
    if (out.MaxBlocks > 1 && s != nullptr) {
        ZSS_RenderPlan plan = ZSS_RenderPlanBlock(out.Clock, s->TickAccumulator, s->TickPeriod, out.MaxBlocks);
        blocks = plan.Blocks;
        out.NextStep = plan.Step;
    } else {
        out.NextStep = ZSS_RenderClockStep(out.Clock, 1);
    }
    return blocks * out.Clock.BaseFrames;
}

static void RenderUpdateVoices() {
    ZSS_RenderOutput& out = ZSS_Render();
    if (!ZSS_Mixer().Ready && !out.PassesAll) return;
    MixBlock(out, PlanFrames(out));
}

uint32_t ZSS_RenderMeasureCall() {
    ZSS_PlayerState* s = ZSS_Player().State;
    if (s == nullptr) return 0;
    s->TickAccumulator += ZSS_Player().TickStep;
    if (s->TickPeriod != 0) {
        while (s->TickAccumulator >= s->TickPeriod) {
            s->TickAccumulator -= s->TickPeriod;
            ZSS_PlayerTick();
            if (ZSS_Player().TickObserver != nullptr) ZSS_Player().TickObserver();
        }
    }
    ZSS_RenderOutput& out = ZSS_Render();
    const uint32_t frames = PlanFrames(out);
    out.BlockPassed = true;
    out.MixedFrames = frames;
    ZSS_RenderNextStep();
    return frames;
}

static ZSS_DeviceOps RenderOps = {RenderTrue,        RenderTrue,        RenderTrue,
                                  ZSS_MixLoadSample, ZSS_MixFreeSample, ZSS_DeviceReserved,
                                  RenderStart,       RenderStop,        RenderUpdateVoices};

// The measuring device plays a module that another device has prepared: its samples are taken
// as they are and left so, it mixes nothing (it has no mixer), and it says nothing.
static bool MeasureSample(ZSS_Sample*) { return true; }
static bool MeasureStart(ZSS_PeriodicRoutine) { return StartClock(ZSS_Render()); }
static bool MeasureStop(ZSS_PeriodicRoutine) { return true; }

static ZSS_DeviceOps MeasureOps = {RenderTrue,    RenderTrue,    RenderTrue,
                                   MeasureSample, MeasureSample, ZSS_DeviceReserved,
                                   MeasureStart,  MeasureStop,   RenderUpdateVoices};

void ZSS_RenderConfigure(uint32_t rate, bool stereo, bool sixteenBit, bool longBlocks) {
    ZSS_RenderOutput& out = ZSS_Render();
    if (out.Buffer == nullptr && &ZSS_CurrentEngine() == &ZSS_DefaultEngine) out.Buffer = DefaultBuffer;
    // 8-bit output is unsigned, as WAV files keep it.
    uint16_t caps = ZSS_CAP_MIXED | (stereo ? ZSS_CAP_STEREO : ZSS_CAP_MONO) |
                    (sixteenBit ? ZSS_CAP_16BIT | ZSS_CAP_SIGNED : ZSS_CAP_8BIT | ZSS_CAP_UNSIGNED);
    out.Device = ZSS_Device{};
    out.Device.Ops = &RenderOps;
    out.Device.Available = true;
    out.Device.Name.Assign("Render (Mixed mode)");
    out.Device.Caps = caps;
    out.Device.MixFrequency = static_cast<uint16_t>(rate);
    out.Device.MaxVoices = ZSS_MAX_VOICES;
    out.Clock = ZSS_RenderClockAt(rate);
    out.MaxBlocks = longBlocks ? ZSS_RENDER_MAX_BLOCK_FRAMES / out.Clock.BaseFrames : 1;
    out.Bits = sixteenBit ? 16 : 8;
    out.Stereo = stereo;
    out.FrameBytes = (stereo ? 2u : 1u) * (sixteenBit ? 2u : 1u);
    out.PassesAll = false;
    out.KeepsVoiceStarts = false;
}

void ZSS_RenderConfigureMeasure(uint32_t rate) {
    ZSS_RenderConfigure(rate, true, true, true);
    ZSS_RenderOutput& out = ZSS_Render();
    out.Device.Ops = &MeasureOps;
    out.Device.Name.Assign("Measure (Mixed mode)");
    out.PassesAll = true;
}

void ZSS_RenderPass(uint64_t frames) {
    ZSS_Render().PassFrames = frames;
    ZSS_Render().Passing = true;
    ZSS_Voices().LevelsDeferred = true;
}

void ZSS_RenderPassDone() {
    ZSS_Render().PassFrames = 0;
    ZSS_Render().Passing = false;
    SettlePass();
}

bool ZSS_RenderBlockPending() { return ZSS_Render().BlockPending; }

uint32_t ZSS_RenderMixPending() {
    ZSS_RenderOutput& out = ZSS_Render();
    if (!out.BlockPending) return 0;
    out.BlockPending = false;
    if (!ZSS_Mixer().Ready) return 0;
    MixFrames(out, out.PendingFrames, out.BlockSkip);
    return out.BlockSkip;
}

bool ZSS_RenderBlockPassed() { return ZSS_Render().BlockPassed; }

uint32_t ZSS_RenderBlockSkip() { return ZSS_Render().BlockSkip; }

void ZSS_RenderDropFront(uint32_t frames) {
    ZSS_RenderOutput& out = ZSS_Render();
    if (frames == 0) return;
    if (frames >= out.MixedFrames) {
        out.MixedFrames = 0;
        return;
    }
    uint8_t* at = out.Buffer + out.KeptBytes;
    std::memmove(at, at + std::size_t{frames} * out.FrameBytes, std::size_t{out.MixedFrames - frames} * out.FrameBytes);
    out.MixedFrames -= frames;
}

void ZSS_RenderUseFloat() {
    ZSS_RenderOutput& out = ZSS_Render();
    out.Device.Caps = static_cast<uint16_t>((out.Device.Caps & ~(ZSS_CAP_8BIT | ZSS_CAP_UNSIGNED)) | ZSS_CAP_FLOAT |
                                            ZSS_CAP_SIGNED);
    out.Device.Mode = out.Device.Caps;  // the mixer takes the mode at its start
    out.Bits = 32;
    out.FrameBytes = (out.Stereo ? 2u : 1u) * 4u;
}

void ZSS_RenderNextStep() { ZSS_Player().TickStep = ZSS_Render().NextStep; }

uint32_t ZSS_RenderKeepBlock(uint64_t limit) {
    ZSS_RenderOutput& out = ZSS_Render();
    const uint32_t frames = limit < out.MixedFrames ? static_cast<uint32_t>(limit) : out.MixedFrames;
    out.KeptBytes += frames * out.FrameBytes;
    out.MixedFrames = 0;
    return frames;
}

bool ZSS_RenderBufferFull() { return ZSS_Render().KeptBytes >= ZSS_RENDER_FLUSH_BYTES; }

const uint8_t* ZSS_RenderKept(uint32_t& frames) {
    const ZSS_RenderOutput& out = ZSS_Render();
    frames = out.KeptBytes / out.FrameBytes;
    return out.Buffer;
}

void ZSS_RenderClearKept() { ZSS_Render().KeptBytes = 0; }

uint32_t ZSS_RenderFrameBytes() { return ZSS_Render().FrameBytes; }

void ZSS_RenderFromFirstTick() {
    ZSS_PlayerState* s = ZSS_Player().State;
    const uint32_t step = ZSS_Player().TickStep;
    s->TickAccumulator = s->TickPeriod > step ? s->TickPeriod - step : 0;
}

void ZSS_RenderNextBlock() {
    ZSS_PlayerTimerTick();
    ZSS_RenderNextStep();
}

const uint8_t* ZSS_RenderMixedBlock(uint32_t& frames) {
    const ZSS_RenderOutput& out = ZSS_Render();
    frames = out.MixedFrames;
    return out.Buffer + out.KeptBytes;
}
