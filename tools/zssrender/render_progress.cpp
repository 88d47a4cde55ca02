/*
 * Keeps a one-line progress display on standard error. Begin fixes the start time and expected
 * total, and Update estimates from them and the frames so far. End wipes the line and turns the
 * display off.
 */
#include "tools/zssrender/render_progress.h"

#include <cstdio>

static std::string MinutesAndSeconds(double seconds) {
    // Rounds to the nearest second, so 59.6 gives 1:00; negative times count as zero.
    const unsigned long whole = seconds < 0 ? 0 : static_cast<unsigned long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lu:%02lu", whole / 60, whole % 60);
    return text;
}

void RenderProgress::Begin(bool shown, const std::string& module, uint64_t total) {
    Shown = shown;
    Module = module;
    Total = total == 0 ? 1 : total;
    Started = Clock::now();
    // Equal times mean nothing is drawn yet, which End relies on.
    Drawn = Started;
}

void RenderProgress::Update(uint64_t frames) {
    if (!Shown) return;
    const Clock::time_point now = Clock::now();
    if (now - Drawn < std::chrono::milliseconds(100)) return;
    Drawn = now;
    const double done = frames >= Total ? 1.0 : static_cast<double>(frames) / static_cast<double>(Total);
    const double taken = std::chrono::duration<double>(now - Started).count();
    // Assumes a steady pace: a quarter done after 10 s leaves 10 * 0.75 / 0.25 = 30 s.
    const double left = done > 0 ? taken * (1.0 - done) / done : 0.0;
    // \x1b[K clears what a longer line before left behind.
    std::fprintf(stderr, "\rzssrender: %s %3d%%, %s taken, %s left\x1b[K", Module.c_str(), static_cast<int>(done * 100),
                 MinutesAndSeconds(taken).c_str(), MinutesAndSeconds(left).c_str());
    std::fflush(stderr);
}

void RenderProgress::End() {
    if (!Shown) return;
    // Cleared only when it was drawn: a render done within a tenth of a second shows nothing.
    if (Drawn != Started) std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    Shown = false;
}
