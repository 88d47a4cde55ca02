// zsscompose: writes the demo song to the file named on the command line.
#include <cstdio>
#include <cstring>

#include "tools/composer/demo_song.h"

static constexpr const char* Usage =
    "usage: zsscompose OUT.xm   (- for standard output)\n"
    "Writes the project's demo song (examples/demo.xm) to OUT.xm.\n";

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Any other option is a mistake, not a file name: "-o" would otherwise become a module.
    if (argc != 2 || (argv[1][0] == '-' && std::strcmp(argv[1], "-") != 0) || argv[1][0] == '\0') {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::vector<uint8_t> image = DemoSongImage();
    std::FILE* f = std::strcmp(argv[1], "-") == 0 ? stdout : std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
    if (!ok) std::perror(argv[1]);
    return ok ? 0 : 1;
}
