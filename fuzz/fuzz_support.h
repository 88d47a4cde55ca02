// What every fuzz target shares: quiet console, loaders ready, and the heap bound.
#pragma once
#include <cstddef>
#include <cstdint>

// Sends console output into a string that each run clears, and registers the loaders once.
void FuzzSetUp();
// Starts a run: forgets what the previous input wrote.
void FuzzBeginRun();

// Bytes the program holds on the heap right now: exact under AddressSanitizer, as the targets
// always run; glibc's count otherwise (the regression test's normal build).
std::size_t FuzzLiveHeapBytes();
// How far that count may stand above where it was with nothing held: 0 under AddressSanitizer.
extern const std::size_t FuzzHeapSlack;

// What a module built from `fileSize` bytes may hold: a small multiple of the file plus the fixed
// worst case of the records and of empty patterns spelled out in full.
std::size_t FuzzHeapAllowance(std::size_t fileSize);

// Ends the run as a finding when `holds` is false.
void FuzzRequire(bool holds, const char* what);
