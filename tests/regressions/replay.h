// Runs an image the way the player fuzz target does: load, prepare on the fuzz device, play a
// bounded number of periodic calls, stop, release, free.
#pragma once
#include <cstddef>
#include <cstdint>

struct ReplayResult {
    bool Loaded = false;
    bool Played = false;
    std::size_t HeapWhileLoaded = 0;  // bytes held by the module and its preparation
    std::size_t HeapLeft = 0;         // bytes still held afterwards
};

ReplayResult Replay(const uint8_t* image, std::size_t size, uint8_t format, uint32_t calls);
