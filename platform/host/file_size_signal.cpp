/*
 * Ignores SIGXFSZ for the whole process, so oversized writes return errors.
 */
#include "platform/host/file_size_signal.h"

#include <csignal>

void ZSS_IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
