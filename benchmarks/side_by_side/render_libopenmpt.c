/* Renders a module with libopenmpt into memory for a side-by-side benchmark: nearest-sample
 * mixing (filter length 1), 44100 Hz 16-bit stereo, 100 % separation, volume ramping off, no
 * dither (the other players write the mix's bits as they are),
 * looping as long as asked. Usage: render_libopenmpt FILE SECONDS. Prints the render loop's
 * processor time. */
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>

#include "bench_render.h"

int main(int argc, char** argv) {
    const long long total = BenchFrames(argc, argv, "render_libopenmpt");
    if (total < 0) return 2;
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
    openmpt_module_set_repeat_count(mod, -1);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 100);
    openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
    openmpt_module_ctl_set_integer(mod, "dither", 0);

    static int16_t buffer[kBlockFrames * 2];
    long long frames = 0;
    unsigned checksum = 0;
    const double start = ProcessSeconds();
    while (frames < total) {
        size_t count = total - frames < kBlockFrames ? (size_t)(total - frames) : kBlockFrames;
        size_t got = openmpt_module_read_interleaved_stereo(mod, kRate, count, buffer);
        if (got == 0) break;
        checksum += (unsigned)buffer[0];
        frames += (long long)got;
    }
    const double seconds = ProcessSeconds() - start;
    BenchReport(frames, seconds, checksum);
    openmpt_module_destroy(mod);
    return 0;
}
