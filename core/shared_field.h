// Fields that two threads share while output runs: the periodic routine writes the player's
// position and speed, each channel's note and commands, and each voice's flags, final volume,
// final panning and instrument, while the program's thread reads them for its display; the
// program's thread writes the global volume byte, which the periodic routine reads. Both sides
// go through these relaxed atomic accesses, so no access races. On x86-64 each one is the plain
// load or store it stands for: the periodic path stays lock-free and as fast as before.
#pragma once
#include <atomic>

template <typename T>
inline T ZSS_LoadShared(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

template <typename T, typename V>
inline void ZSS_StoreShared(T& field, V value) {
    std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_relaxed);
}
