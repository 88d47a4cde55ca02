/* Renders a module with libxmp into memory for a side-by-side benchmark: nearest-sample mixing,
 * 44100 Hz 16-bit stereo, 100 % separation, no filter, looping as long as asked.
 * Usage: render_libxmp FILE SECONDS. Prints the render loop's processor time. */
#include <xmp.h>

#include "bench_render.h"

int main(int argc, char** argv) {
    const long long total = BenchFrames(argc, argv, "render_libxmp");
    if (total < 0) return 2;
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
    BenchReport(frames, seconds, checksum);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return 0;
}
