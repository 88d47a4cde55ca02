// Fields that two threads share while output runs: the periodic routine writes the player's
// position and speed, each channel's note and commands, and each voice's flags, final volume,
// final panning and instrument, while the program's thread reads them for its display; the
// program's thread writes the global volume byte, which the periodic routine reads. Both sides
// go through these relaxed atomic accesses, so no access races. On x86-64 each one is the plain
// load or store it stands for: the periodic path stays lock-free and as fast as before.
// A C++ library without atomic_ref (emscripten's libc++ 14, for the WebAssembly build) gets the
// compiler's atomic built-ins that atomic_ref is made of.
#pragma once
#include <atomic>

template <typename T>
inline T ZSS_LoadShared(const T& field) {
#if defined(__cpp_lib_atomic_ref)
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
#else
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
#endif
}

template <typename T, typename V>
inline void ZSS_StoreShared(T& field, V value) {
#if defined(__cpp_lib_atomic_ref)
    std::atomic_ref<T>(field).store(static_cast<T>(value), std::memory_order_relaxed);
#else
    __atomic_store_n(&field, static_cast<T>(value), __ATOMIC_RELAXED);
#endif
}
