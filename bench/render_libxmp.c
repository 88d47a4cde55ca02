/* Renders a module with libxmp into memory for a side-by-side benchmark: nearest-sample mixing,
 * 44100 Hz 16-bit stereo, 100 % separation, no filter, looping as long as asked.
 * Usage: render_libxmp FILE SECONDS. Prints the render loop's processor time. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xmp.h>

enum { kRate = 44100, kBlockFrames = 1024 };

static double ProcessSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: render_libxmp FILE SECONDS\n");
        return 2;
    }
    const long long total = (long long)(atof(argv[2]) * kRate + 0.5);
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) != 0) {
        fprintf(stderr, "render_libxmp: cannot load %s\n", argv[1]);
        return 1;
    }
    if (xmp_start_player(ctx, kRate, 0) != 0) {
        fprintf(stderr, "render_libxmp: cannot start the player\n");
        return 1;
    }
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    xmp_set_player(ctx, XMP_PLAYER_DSP, 0);
    /* libxmp has no switch for its volume ramps. */

    static int16_t buffer[kBlockFrames * 2];
    long long frames = 0;
    unsigned checksum = 0;
    const double start = ProcessSeconds();
    while (frames < total) {
        int count = total - frames < kBlockFrames ? (int)(total - frames) : kBlockFrames;
        if (xmp_play_buffer(ctx, buffer, count * 4, 0) != 0) break; /* loop 0: repeat forever */
        checksum += (unsigned)buffer[0];
        frames += count;
    }
    const double seconds = ProcessSeconds() - start;
    printf("bench: frames=%lld cpu_seconds=%.6f\n", frames, seconds);
    fprintf(stderr, "checksum %u\n", checksum);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return 0;
}
