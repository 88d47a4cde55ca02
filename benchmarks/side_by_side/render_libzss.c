/* Renders a module through the library's C interface into memory for a side-by-side benchmark,
 * as the peer programs beside it do: 44100 Hz 16-bit stereo in blocks of 1024 frames, looping as
 * long as asked. Usage: render_libzss FILE SECONDS. Prints the render loop's processor time. */
#include <zss/zss.h>

#include "bench_render.h"

int main(int argc, char** argv) {
    const long long total = BenchFrames(argc, argv, "render_libzss");
    if (total < 0) return 2;
    zss_song song;
    if (zss_open_file(argv[1], &song) != ZSS_OK) {
        fprintf(stderr, "render_libzss: %s\n", zss_last_error());
        return 1;
    }
    if (zss_set_output(song, kRate, 2, 16) != ZSS_OK || zss_set_loop(song, 1) != ZSS_OK) {
        fprintf(stderr, "render_libzss: %s\n", zss_last_error());
        return 1;
    }

    static int16_t buffer[kBlockFrames * 2];
    long long frames = 0;
    unsigned checksum = 0;
    const double start = ProcessSeconds();
    while (frames < total) {
        size_t count = total - frames < kBlockFrames ? (size_t)(total - frames) : kBlockFrames;
        long got = zss_render(song, buffer, count);
        if (got <= 0) break;
        checksum += (unsigned)buffer[0];
        frames += got;
    }
    const double seconds = ProcessSeconds() - start;
    BenchReport(frames, seconds, checksum);
    zss_close(song);
    return 0;
}
