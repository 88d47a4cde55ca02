// The render device's record: its device entry, its clock, and the buffer the mixer converts
// each block straight into.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "core/voice.h"
#include "mixer/mixer.h"
#include "render/render_blocks.h"

// 4096 frames: a tick at 32 BPM lasts 3445 frames at 44.1 kHz, and the mix buffer (8 bytes a
// stereo frame) stays within a processor's first-level cache.
constexpr uint32_t ZSS_RENDER_MAX_BLOCK_FRAMES = 4096;
// Writes of at least this much; the buffer keeps room for one more block beyond it.
constexpr uint32_t ZSS_RENDER_FLUSH_BYTES = 256 * 1024;
// Room for a block of float stereo frames (ZSS_CAP_FLOAT), the widest the device takes.
constexpr uint32_t ZSS_RENDER_BUFFER_BYTES = ZSS_RENDER_FLUSH_BYTES + ZSS_RENDER_MAX_BLOCK_FRAMES * 8;

struct ZSS_RenderOutput {
    ZSS_Device Device;
    ZSS_RenderClock Clock;
    uint32_t MaxBlocks;   // base blocks in one block at most
    uint32_t FrameBytes;
    uint16_t Bits;
    bool Stereo;
    uint32_t NextStep;    // TickStep of the next call
    uint32_t MixedFrames; // of the block the last call mixed, not yet kept
    uint32_t KeptBytes;
    uint32_t TickFramesLeft;  // under FT2's tick length: frames of the current tick not yet mixed
    // ZSS_RENDER_BUFFER_BYTES, 64-byte aligned: the default engine's is the device's own array,
    // a song's of the C interface is allocated with the song.
    uint8_t* Buffer;
    // Seeking: frames still to pass without mixing (see ZSS_RenderPass). A device that measures
    // a song's length passes every block and has no buffer.
    uint64_t PassFrames;
    bool PassesAll;
    bool Passing;        // a pass is under way: the block that ends it waits to be mixed
    bool BlockPassed;    // the last block was passed, not mixed
    bool BlockPending;   // the block that ended the pass waits for ZSS_RenderMixPending
    uint32_t PendingFrames;
    uint32_t BlockSkip;  // frames of the last mixed block before the end of the pass
    // Levels: the voices as the last mixed block started them, kept when KeepsVoiceStarts.
    bool KeepsVoiceStarts;
    uint32_t LevelFrames;
    uint32_t StartsActive;  // bit per voice: active when the block started
    ZSS_MixVoice VoiceStarts[ZSS_MAX_VOICES];
};
