// Bytes the program holds on the heap: the sanitizer allocator's count under AddressSanitizer,
// glibc's otherwise.
#pragma once
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZSS_LIVE_HEAP_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZSS_LIVE_HEAP_FROM_ASAN 1
#endif
#endif

#ifdef ZSS_LIVE_HEAP_FROM_ASAN
// Declared here: gcc ships the sanitizer runtime without its interface headers.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
inline std::size_t LiveHeapBytes() { return __sanitizer_get_current_allocated_bytes(); }
#else
#include <malloc.h>
inline std::size_t LiveHeapBytes() { return mallinfo2().uordblks; }
#endif

// How far the count may move without anything being held: glibc keeps freed small blocks in its
// per-thread caches, where they still count as in use. The sanitizer's count is exact.
#ifdef ZSS_LIVE_HEAP_FROM_ASAN
constexpr std::size_t LiveHeapSlack = 0;
#else
constexpr std::size_t LiveHeapSlack = 64 * 1024;
#endif
