// The programs' answer to a file-size limit (ulimit -f).
#pragma once

// A write past the limit then fails with EFBIG and is reported as any failed write ("File too
// large"), where SIGXFSZ's default action would end the program without a word, its recording's
// header behind what it holds and the terminal left as the program had it.
void ZSS_IgnoreFileSizeSignal();
