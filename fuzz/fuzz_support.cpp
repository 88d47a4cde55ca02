/*
 * Captures console output, registers the loaders and supplies the heap limits and the aborting
 * check used by fuzz runs.
 */
#include "core/engine.h"
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/loader.h"
#include "platform/console/console.h"
#include "tests/support/live_heap.h"

static std::string ConsoleSink;

void FuzzSetUp() {
    // Reserved once, so that console text within 1 MiB causes no allocation during a measured run.
    ConsoleSink.reserve(1 << 20);
    ZSS_ConsoleCapture(&ConsoleSink);
    if (!ZSS_Loaders().Ready) ZSS_RegisterLoaders();
}

void FuzzBeginRun() { ConsoleSink.clear(); }

std::size_t FuzzLiveHeapBytes() { return LiveHeapBytes(); }

const std::size_t FuzzHeapSlack = LiveHeapSlack;

std::size_t FuzzHeapAllowance(std::size_t fileSize) {
    // 256 patterns of 256 rows by 128 channels with one byte per empty cell, and every record.
    constexpr std::size_t fixed = std::size_t{256} * 256 * 128 + (std::size_t{2} << 20);
    // A 1000-byte file gets 8000 + 8388608 + 2097152 = 10493760 bytes.
    return 8 * fileSize + fixed;
}

void FuzzRequire(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}
