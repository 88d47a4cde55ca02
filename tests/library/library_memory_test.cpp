// Out of memory at every allocation an open, a render and a close make: the N-th allocation
// fails, for every N up to past the last one, and each run returns a negative code or goes
// through, with no exception escaping, no crash, and the heap as it was afterwards.
//
// The test program itself defines the allocation functions over glibc's own (__libc_malloc and
// the rest), so that the library's allocations, its C++ runtime's included, come through here.
// The sanitizer builds keep their own allocator, which these would bypass: the test is skipped
// there.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/library/library_fixture.h"
#include "tests/support/test_files.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZSS_TEST_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZSS_TEST_OWN_ALLOCATOR 0
#endif
#endif
#ifndef ZSS_TEST_OWN_ALLOCATOR
#define ZSS_TEST_OWN_ALLOCATOR 1
#endif

namespace {
// While armed, allocations are counted, the one numbered FailAt (from 1) fails, and the bytes
// allocated and freed are counted: the library's alone, not the test's.
std::atomic<bool> Armed{false};
std::atomic<uint64_t> Count{0};
std::atomic<uint64_t> FailAt{0};
std::atomic<int64_t> LiveBytes{0};

[[maybe_unused]] bool Refuse() {
    if (!Armed.load(std::memory_order_relaxed)) return false;
    return Count.fetch_add(1, std::memory_order_relaxed) + 1 == FailAt.load(std::memory_order_relaxed);
}

[[maybe_unused]] void* Noted(void* block) {
    if (block != nullptr && Armed.load(std::memory_order_relaxed))
        LiveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block)));
    return block;
}
}  // namespace

#if ZSS_TEST_OWN_ALLOCATOR
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t size) {
    if (Refuse()) return nullptr;
    return Noted(__libc_malloc(size));
}
void* calloc(size_t count, size_t size) {
    if (Refuse()) return nullptr;
    return Noted(__libc_calloc(count, size));
}
void free(void* block) {
    if (block != nullptr && Armed.load(std::memory_order_relaxed))
        LiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
    __libc_free(block);
}
void* realloc(void* block, size_t size) {
    if (Refuse()) return nullptr;
    const int64_t before = block != nullptr ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if ((moved != nullptr || size == 0) && Armed.load(std::memory_order_relaxed)) LiveBytes.fetch_sub(before);
    return Noted(moved);
}
void* aligned_alloc(size_t alignment, size_t size) {
    if (Refuse()) return nullptr;
    return Noted(__libc_memalign(alignment, size));
}
void* memalign(size_t alignment, size_t size) { return aligned_alloc(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = aligned_alloc(alignment, size);
    if (block == nullptr) return ENOMEM;
    *out = block;
    return 0;
}
}
#endif

namespace {
// The library's call alone is armed: the test's own allocations never fail.
template <typename F>
auto Armed_(F call) {
    Armed = true;
    auto result = call();
    Armed = false;
    return result;
}

struct RunResult {
    bool AllFine = true;
};

// Open, set the output and rules, measure the song, render, jump, seek, render on, close; every step runs whatever the
// one before gave, and each gives a code of its own.
RunResult OpenRenderClose(const std::string& path, const std::vector<uint8_t>& image, bool fromMemory,
                          std::vector<uint8_t>& buffer) {
    RunResult run;
    zss_song song = 0;
    const int opened = Armed_([&] {
        return fromMemory ? zss_open_memory(image.data(), image.size(), &song) : zss_open_file(path.c_str(), &song);
    });
    if (opened != ZSS_OK) {
        EXPECT_EQ(song, 0u);
        EXPECT_EQ(opened, ZSS_ERROR_MEMORY) << zss_last_error();
        run.AllFine = false;
        return run;
    }
    const int codes[] = {Armed_([&] { return zss_set_output(song, 22050, 1, 16); }),
                         Armed_([&] { return zss_set_rules(song, ZSS_RULES_FT2); })};
    for (int code : codes) {
        EXPECT_TRUE(code == ZSS_OK || code == ZSS_ERROR_MEMORY || code == ZSS_ERROR_NOT_OPEN) << code;
        if (code != ZSS_OK) run.AllFine = false;
    }
    const long rendered[] = {Armed_([&] { return static_cast<long>(zss_duration(song)); }),
                             Armed_([&] { return zss_render(song, buffer.data(), 22050); }),
                             Armed_([&] { return static_cast<long>(zss_jump(song, 1)); }),
                             Armed_([&] { return static_cast<long>(zss_seek(song, 0.5)); }),
                             Armed_([&] { return zss_render(song, buffer.data(), 22050); })};
    for (long got : rendered) {
        EXPECT_TRUE(got >= 0 || got == ZSS_ERROR_MEMORY || got == ZSS_ERROR_NOT_OPEN) << got;
        if (got < 0) run.AllFine = false;
    }
    const int closed = Armed_([&] { return zss_close(song); });
    EXPECT_TRUE(closed == ZSS_OK || closed == ZSS_ERROR_NOT_OPEN) << closed;
    return run;
}
}  // namespace

TEST(LibraryMemory, EveryFailedAllocationIsACodeAndLeavesNothingBehind) {
    if (!ZSS_TEST_OWN_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator stays in place";
    const std::string dir = TestDirectory("zss-memory-");
    XmSong song = ShortSong();
    // A ping-pong loop: the mixer unrolls it into memory of its own.
    song.Instruments[0].Samples[0].Loop = XmLoop::PingPong;
    const std::vector<uint8_t> image = Image(song);
    const std::string path = WriteFile(dir + "/song.xm", image);
    std::vector<uint8_t> buffer(22050 * 2);

    for (bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from a file");
        // Once through unharmed, counting: the slots' first table and the thread's first
        // failure text are made here, and the allocations of a whole run are known.
        Count = 0;
        FailAt = 0;
        ASSERT_TRUE(OpenRenderClose(path, image, fromMemory, buffer).AllFine);
        const uint64_t total = Count.load();
        ASSERT_GT(total, 5u);
        for (uint64_t n = 1; n <= total + 2; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << total);
                const int64_t before = LiveBytes.load();
            Count = 0;
            FailAt = n;
            const RunResult run = OpenRenderClose(path, image, fromMemory, buffer);
            EXPECT_EQ(LiveBytes.load(), before);
            if (n > total) {
                EXPECT_TRUE(run.AllFine);
            }
        }
    }
}
