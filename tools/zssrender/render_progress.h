// zssrender's progress line on a terminal: the module, the percent done, the time taken and the
// time left, redrawn in place at most ten times a second and cleared at the end.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

class RenderProgress {
public:
    // `shown`: standard error is a terminal and the line is wanted; `total`: the frames the
    // render is expected to make.
    void Begin(bool shown, const std::string& module, uint64_t total);
    void Update(uint64_t frames);
    void End();

private:
    using Clock = std::chrono::steady_clock;
    bool Shown = false;
    std::string Module;
    uint64_t Total = 0;
    Clock::time_point Started, Drawn;
};
