/* Renders a module with libopenmpt into memory for a side-by-side benchmark: nearest-sample
 * mixing (filter length 1), 44100 Hz 16-bit stereo, 100 % separation, volume ramping off,
 * looping as long as asked. Usage: render_libopenmpt FILE SECONDS. Prints the render loop's
 * processor time. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>

/* The program turns the requested seconds into a frame count, loads the module, sets the render
   parameters once and pulls blocks of at most 1024 frames into one reused buffer until the count
   is reached. Only that loop lies between the two clock readings, so loading and setup stay out of
   the reported time. The timing goes to standard output and the checksum to standard error. */
enum { kRate = 44100, kBlockFrames = 1024 };

static double ProcessSeconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: render_libopenmpt FILE SECONDS\n");
        return 2;
    }
    /* Adding 0.5 rounds to the nearest frame. Text that is no number counts as 0 seconds, which
       skips the loop and reports zero frames. */
    const long long total = (long long)(atof(argv[2]) * kRate + 0.5);
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL) {
        fprintf(stderr, "render_libopenmpt: cannot open %s\n", argv[1]);
        return 1;
    }
    openmpt_module* mod = openmpt_module_create2(openmpt_stream_get_file_callbacks(), file, NULL, NULL,
                                                 NULL, NULL, NULL, NULL, NULL);
    fclose(file);
    if (mod == NULL) {
        fprintf(stderr, "render_libopenmpt: cannot load %s\n", argv[1]);
        return 1;
    }
    /* -1 repeats without end; otherwise the read would return 0 at the song's end and cut the
       measurement short. */
    openmpt_module_set_repeat_count(mod, -1);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);

    static int16_t buffer[kBlockFrames * 2];
    long long frames = 0;
    unsigned checksum = 0;
    const double start = ProcessSeconds();
    while (frames < total) {
        /* The last block is shortened to hit the total exactly: one second is 43 blocks of 1024
           and one of 68. */
        size_t count = total - frames < kBlockFrames ? (size_t)(total - frames) : kBlockFrames;
        size_t got = openmpt_module_read_interleaved_stereo(mod, kRate, count, buffer);
        if (got == 0) break;
        checksum += (unsigned)buffer[0];
        frames += (long long)got;
    }
    const double seconds = ProcessSeconds() - start;
    printf("bench: frames=%lld cpu_seconds=%.6f\n", frames, seconds);
    fprintf(stderr, "checksum %u\n", checksum);
    openmpt_module_destroy(mod);
    return 0;
}
