/* What the peer render programs share: the rate and block size, the argument check, the processor
 * clock and the line side_by_side.py reads. */
#pragma once
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kRate = 44100, kBlockFrames = 1024 };

static double ProcessSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The frames to render for "NAME FILE SECONDS", or -1 after the usage line. */
static long long BenchFrames(int argc, char** argv, const char* name) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FILE SECONDS\n", name);
        return -1;
    }
    return (long long)(atof(argv[2]) * kRate + 0.5);
}

static void BenchReport(long long frames, double seconds, unsigned checksum) {
    printf("bench: frames=%lld cpu_seconds=%.6f\n", frames, seconds);
    fprintf(stderr, "checksum %u\n", checksum);
}
