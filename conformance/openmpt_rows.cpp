// Plays a module with libopenmpt and prints the rows it visits, one "ord=O row=R" line each time
// the position changes: a second opinion on order and row progression where libxmp and we differ.
#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: openmpt_rows FILE [SECONDS]\n");
        return 2;
    }
    double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr) return 1;
    std::vector<char> data;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    openmpt_module* mod = openmpt_module_create_from_memory2(data.data(), data.size(), nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr, nullptr);
    if (mod == nullptr) return 1;
    const int rate = 44100, step = 16;
    float out[2 * step];
    int lastOrder = -1, lastRow = -1;
    for (long frames = 0; frames < static_cast<long>(seconds * rate); frames += step) {
        if (openmpt_module_read_interleaved_float_stereo(mod, rate, step, out) == 0) break;
        int order = openmpt_module_get_current_order(mod), row = openmpt_module_get_current_row(mod);
        if (order != lastOrder || row != lastRow) std::printf("ord=%d row=%d\n", order, row);
        lastOrder = order;
        lastRow = row;
    }
    openmpt_module_destroy(mod);
    return 0;
}
