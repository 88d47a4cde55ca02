// Plays a module with libxmp and writes one line per tick to standard output, in the form of
// zssrender's --trace: tick=N ord=O pat=P row=R speed=S bpm=B, then per channel
// |note,period,volume,panning. Notes are numbered as in the pattern data (1 = C-0); 0 is none.
// Stops at the song's end, when libxmp starts it again.
// Volume is libxmp's final channel volume, scaled to 0..64.
#include <xmp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: xmp_trace FILE [SECONDS]\n");
        return 2;
    }
    double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, argv[1]) != 0) {
        std::fprintf(stderr, "xmp_trace: cannot load %s\n", argv[1]);
        return 1;
    }
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    xmp_start_player(ctx, 44100, 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    int channels = mi.mod->chn;
    double elapsed = 0;
    for (unsigned long tick = 0; elapsed < seconds * 1e6; ++tick) {
        if (xmp_play_frame(ctx) != 0) break;
        xmp_frame_info fi;
        xmp_get_frame_info(ctx, &fi);
        if (fi.loop_count > 0) break;  // the song's end
        std::string line = "tick=" + std::to_string(tick) + " ord=" + std::to_string(fi.pos) +
                           " pat=" + std::to_string(fi.pattern) + " row=" + std::to_string(fi.row) +
                           " speed=" + std::to_string(fi.speed) + " bpm=" + std::to_string(fi.bpm);
        for (int c = 0; c < channels; ++c) {
            const xmp_channel_info& ci = fi.channel_info[c];
            // libxmp counts notes from C-0 = 12, zero-based.
            unsigned note = ci.note == 0xFF || ci.note < 11 ? 0u : ci.note - 11u;
            line += " |" + std::to_string(note) + "," + std::to_string(ci.period) + "," +
                    std::to_string(ci.volume) + "," + std::to_string(ci.pan);
        }
        std::puts(line.c_str());
        elapsed += fi.frame_time;
    }
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return 0;
}
