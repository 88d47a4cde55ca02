// zssrender: plays a module through the software mixer into a WAV file or raw PCM, as fast as
// the machine allows, with a device of its own that no build's device list carries.
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

#include "core/device.h"
#include "module/loader.h"
#include "platform/audio/audio_sink.h"
#include "platform/console/console.h"
#include "platform/host/file_identity.h"
#include "platform/host/printable.h"
#include "player/player.h"
#include "tools/zssrender/render_device.h"
#include "tools/zssrender/render_options.h"
#include "tools/zssrender/song_follower.h"

namespace {
enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct RenderResult {
    uint64_t Frames = 0;
    bool SongEnded = false;
    bool WriteFailed = false;
};
}  // namespace

static void Fail(const std::string& text) { std::fprintf(stderr, "zssrender: %s\n", text.c_str()); }

static void ShowProgress(uint64_t frames, uint32_t rate) {
    std::fprintf(stderr, "\rzssrender: %llu.%01llu s, order %u, row %u   ",
                 static_cast<unsigned long long>(frames / rate),
                 static_cast<unsigned long long>(frames % rate * 10 / rate), PlayerState->Order,
                 PlayerState->Row == 0 ? 0u : PlayerState->Row - 1u);
}

// The output as messages name it; file names are shown with their control bytes escaped.
static std::string OutputName(const RenderOptions& options) {
    return options.Output == "-" ? "standard output" : ZSS_Printable(options.Output);
}

static uint64_t FrameLimit(const RenderOptions& options) {
    return options.Frames == 0 ? uint64_t{MaxDefaultSeconds} * options.Rate : options.Frames;
}

// Calls the periodic routine block by block; each call mixes one block into the device's buffer.
static RenderResult RenderSong(const RenderOptions& options, ZSS_AudioSink* sink) {
    RenderResult result;
    const bool untilRepeat = options.Frames == 0;
    const uint64_t limit = FrameLimit(options);
    const bool progress = !options.Trace && ::isatty(STDERR_FILENO);
    const uint32_t block = RenderBlockFrames();
    uint64_t nextProgress = 0;
    // Start on the first tick's call, so that frame 0 is the start of the first row.
    PlayerState->TickAccumulator = PlayerState->TickPeriod > TickStep ? PlayerState->TickPeriod - TickStep : 0;
    while (result.Frames < limit) {
        FollowerNextCall();
        ZSS_PlayerTimerTick();
        RenderNextStep();
        // The block of the row that comes round again is the first of the repeat: not written.
        if (untilRepeat && Follower.Repeated) {
            result.SongEnded = true;
            break;
        }
        if (options.Trace && Follower.TicksThisCall > 0) {
            std::string line = FollowerTraceLine();
            std::fwrite(line.data(), 1, line.size(), stderr);
        }
        uint64_t left = limit - result.Frames;
        uint32_t frames = left < block ? static_cast<uint32_t>(left) : block;
        if (!ZSS_AudioWrite(sink, RenderBlock(), frames)) {
            result.WriteFailed = true;
            break;
        }
        result.Frames += frames;
        if (progress && result.Frames >= nextProgress) {
            ShowProgress(result.Frames, options.Rate);
            nextProgress += options.Rate / 2;
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    return result;
}

static ZSS_AudioSink* OpenOutput(const RenderOptions& options, int dataFd, std::string& refusal) {
    ZSS_AudioFormat format{options.Rate, static_cast<uint16_t>(options.Mono ? 1 : 2),
                           static_cast<uint16_t>(options.EightBit ? 8 : 16)};
    if (options.Bench) return ZSS_AudioOpenSilent(format);
    if (options.Output == "-") return ZSS_AudioOpenRaw(dataFd, format);
    // The longest render this can be decides between a plain WAV and RF64.
    return ZSS_AudioOpenWav(options.Output.c_str(), format, FrameLimit(options), &refusal);
}

static double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static void ReportDone(const RenderOptions& options, const RenderResult& result) {
    ZSS_Write("RND_DONE: ");
    ZSS_WriteNumber(static_cast<int64_t>(result.Frames));
    ZSS_Write(" frames (");
    ZSS_WriteNumber(static_cast<int64_t>(result.Frames / options.Rate));
    ZSS_Write(".");
    std::string millis = std::to_string(result.Frames % options.Rate * 1000 / options.Rate);
    ZSS_Write(std::string(3 - millis.size(), '0') + millis);
    ZSS_Write(" s) to ");
    ZSS_Write(OutputName(options));
    if (result.SongEnded) {
        ZSS_Write("; the song repeats from order ");
        ZSS_WriteNumber(Follower.RepeatOrder);
        ZSS_Write(", row ");
        ZSS_WriteNumber(Follower.RepeatRow);
    }
    ZSS_WriteLine();
}

static int Render(const RenderOptions& options, int dataFd) {
    ZSS_RegisterLoaders();
    RenderConfigure(options.Rate, !options.Mono, !options.EightBit);
    ZSS_DeviceList[1] = &ZSS_RenderDevice;
    ZSS_DeviceCount = 1;
    if (!ZSS_AutoSelectDevice() || !ZSS_InitDevice()) return Fail("the render device did not start"), ExitFailed;

    ZSS_Module* module = nullptr;
    ZSS_Text name;
    name.Assign(options.Input);
    if (options.Input.size() > 255 || !ZSS_LoadModule(name, module)) {
        ZSS_DoneDevice();
        std::string reason(options.Input.size() > 255 ? "name longer than 255 characters" : ZSS_LoadFailure.View());
        return Fail("cannot load " + ZSS_Printable(options.Input) + " (" + ZSS_Printable(reason) + ")"), ExitFailed;
    }
    int code = ExitFailed;
    ZSS_SetPlayerRules(options.Rules);
    if (!ZSS_InitModulePlay(module)) {
        Fail("cannot play " + ZSS_Printable(options.Input));
    } else {
        std::string refusal;
        ZSS_AudioSink* sink = OpenOutput(options, dataFd, refusal);
        if (sink == nullptr) {
            Fail("cannot write " + OutputName(options) + ": " + refusal);
        } else if (ZSS_StartModulePlay()) {
            FollowerStart();
            const double start = ProcessSeconds();
            RenderResult result = RenderSong(options, sink);
            const double seconds = ProcessSeconds() - start;
            FollowerStop();
            // For side-by-side benchmarks: audio seconds per processor second of the render loop.
            if (options.Bench)
                std::printf("bench: frames=%llu cpu_seconds=%.6f\n", static_cast<unsigned long long>(result.Frames),
                            seconds);
            ZSS_StopModulePlay();
            const std::string failure = ZSS_AudioFailure(sink);
            ZSS_AudioClose(sink);
            if (result.WriteFailed) {
                Fail("writing " + OutputName(options) + " failed: " + failure);
            } else {
                ReportDone(options, result);
                code = ExitOk;
            }
            sink = nullptr;
        } else {
            Fail("output did not start");
        }
        ZSS_AudioClose(sink);
        ZSS_DoneModulePlay();
    }
    ZSS_FreeModule(module);
    ZSS_DoneDevice();
    return code;
}

int main(int argc, char** argv) {
    RenderOptions options;
    std::string error;
    if (!ParseRenderOptions(argc, argv, options, error)) {
        Fail(error);
        std::fputs(RenderUsage(), stderr);
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(RenderUsage(), stdout);
        return ExitOk;
    }
    if (!options.Bench && options.Output != "-" && ZSS_SameFile(options.Output.c_str(), options.Input.c_str())) {
        Fail("the output would overwrite " + ZSS_Printable(options.Input));
        return ExitUsage;
    }
    int dataFd = STDOUT_FILENO;
    if (options.Output == "-") {
        dataFd = ZSS_ConsoleLinesToStandardError();
        if (dataFd < 0) return Fail("standard output is not usable"), ExitFailed;
    }
    return Render(options, dataFd);
}
