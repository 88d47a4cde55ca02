// Line output moved to standard error: the descriptor under standard output is swapped, so every
// writer of standard output follows, and the data keep the original one.
#include <cstdio>
#include <unistd.h>

#include "platform/console/console.h"

int ZSS_ConsoleLinesToStandardError() {
    std::fflush(stdout);
    int data = ::dup(STDOUT_FILENO);
    if (data < 0) return -1;
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        ::close(data);
        return -1;
    }
    return data;
}
