// zss_cleanrun COMMAND [ARGUMENT...]: runs the command without the host settings, as the test
// programs run; for the tests written for sh.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/support/clean_environment.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zss_cleanrun COMMAND [ARGUMENT...]\n");
        return 2;
    }
    ClearHostSettings();
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "zss_cleanrun: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
