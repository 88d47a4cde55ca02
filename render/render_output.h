// The render device's record: its device entry, its clock, and the buffer the mixer converts
// each block straight into.
#pragma once
#include <cstdint>

#include "core/device.h"
#include "render/render_blocks.h"

// 4096 frames: a tick at 32 BPM lasts 3445 frames at 44.1 kHz, and the mix buffer (8 bytes a
// stereo frame) stays within a processor's first-level cache.
constexpr uint32_t ZSS_RENDER_MAX_BLOCK_FRAMES = 4096;
// Writes of at least this much; the buffer keeps room for one more block beyond it.
constexpr uint32_t ZSS_RENDER_FLUSH_BYTES = 256 * 1024;
constexpr uint32_t ZSS_RENDER_BUFFER_BYTES = ZSS_RENDER_FLUSH_BYTES + ZSS_RENDER_MAX_BLOCK_FRAMES * 4;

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
};
