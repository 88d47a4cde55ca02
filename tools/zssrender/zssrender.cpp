// zssrender: plays modules through the software mixer into sound files or raw PCM, as fast as
// the machine allows, with a device of its own that no build's device list carries.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <unistd.h>

#include "core/device.h"
#include "core/engine.h"
#include "core/system.h"
#include "core/voice.h"
#include "core/rules.h"
#include "module/loader.h"
#include "platform/audio/audio_sink.h"
#include "platform/console/console.h"
#include "platform/host/file_size_signal.h"
#include "platform/host/file_identity.h"
#include "platform/host/printable.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"
#include "tools/zssrender/render_options.h"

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
                 static_cast<unsigned long long>(frames % rate * 10 / rate), ZSS_Player().State->Order,
                 ZSS_Player().State->Row == 0 ? 0u : ZSS_Player().State->Row - 1u);
}

// The output as messages name it; file names are shown with their control bytes escaped.
static std::string OutputName(const RenderJob& job) {
    return job.Kind == RenderOutputKind::StandardOutput ? "standard output" : ZSS_Printable(job.Output);
}

static uint64_t FrameLimit(const RenderOptions& options) {
    return options.Frames == 0 ? uint64_t{MaxDefaultSeconds} * options.Rate : options.Frames;
}

// Writes out what the device's buffer keeps.
static bool Flush(ZSS_AudioSink* sink) {
    uint32_t frames = 0;
    const uint8_t* kept = ZSS_RenderKept(frames);
    ZSS_RenderClearKept();
    return ZSS_AudioWriteHostOrder(sink, kept, frames);
}

// The voices' trace: each tick's line waits for the tick's last frame, so that it can carry the
// frames and a hash of their bytes.
struct VoiceTrace {
    std::string Head, Channels;  // of the tick being mixed; Head empty before the first
    uint64_t Frames = 0;
    uint32_t Hash = 2166136261u;

    void Add(const uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) Hash = (Hash ^ bytes[i]) * 16777619u;
        Frames += count / ZSS_RenderFrameBytes();
    }
    void Emit() {
        if (Head.empty()) return;
        char figures[64];
        std::snprintf(figures, sizeof figures, " frames=%llu pcm=%08x", static_cast<unsigned long long>(Frames), Hash);
        std::fputs(Head.c_str(), stderr);
        std::fputs(figures, stderr);
        std::fputs(Channels.c_str(), stderr);
        Head.clear();
    }
    void Start() {
        Emit();
        ZSS_FollowerVoiceTrace(Head, Channels);
        Frames = 0;
        Hash = 2166136261u;
    }
};

// Calls the periodic routine block by block; each call mixes one block into the device's buffer.
static RenderResult RenderSong(const RenderOptions& options, ZSS_AudioSink* sink) {
    RenderResult result;
    const bool untilRepeat = options.Frames == 0;
    const uint64_t limit = FrameLimit(options);
    const bool progress = options.Trace == RenderTrace::None && ::isatty(STDERR_FILENO);
    uint64_t nextProgress = 0;
    VoiceTrace voices;
    // Start on the first tick's call, so that frame 0 is the start of the first row.
    ZSS_RenderFromFirstTick();
    while (result.Frames < limit) {
        ZSS_FollowerNextCall();
        ZSS_RenderNextBlock();
        // The block of the row that comes round again is the first of the repeat: not written.
        if (untilRepeat && ZSS_Follower().Repeated) {
            result.SongEnded = true;
            break;
        }
        if (ZSS_Follower().TicksThisCall > 0) {
            if (options.Trace == RenderTrace::Channels) {
                std::string line = ZSS_FollowerTraceLine();
                std::fwrite(line.data(), 1, line.size(), stderr);
            } else if (options.Trace == RenderTrace::Voices) {
                voices.Start();
            }
        }
        uint32_t mixed = 0;
        const uint8_t* block = ZSS_RenderMixedBlock(mixed);
        const uint32_t frames = ZSS_RenderKeepBlock(limit - result.Frames);
        if (frames == 0) break;  // no block was mixed: the player has stopped
        if (options.Trace == RenderTrace::Voices) voices.Add(block, std::size_t{frames} * ZSS_RenderFrameBytes());
        result.Frames += frames;
        if (ZSS_RenderBufferFull() && !Flush(sink)) {
            result.WriteFailed = true;
            break;
        }
        if (progress && result.Frames >= nextProgress) {
            ShowProgress(result.Frames, options.Rate);
            nextProgress += options.Rate / 2;
        }
    }
    voices.Emit();
    if (!result.WriteFailed && !Flush(sink)) result.WriteFailed = true;
    if (progress) std::fprintf(stderr, "\n");
    return result;
}

static ZSS_AudioSink* OpenOutput(const RenderOptions& options, const RenderJob& job, int dataFd,
                                 std::string& refusal) {
    ZSS_AudioFormat format{options.Rate, static_cast<uint16_t>(options.Mono ? 1 : 2),
                           static_cast<uint16_t>(options.EightBit ? 8 : 16)};
    const char* path = job.Output.c_str();
    switch (job.Kind) {
        case RenderOutputKind::Nowhere: return ZSS_AudioOpenSilent(format);
        case RenderOutputKind::StandardOutput: return ZSS_AudioOpenRaw(dataFd, format);
        case RenderOutputKind::Device: return ZSS_AudioOpenRawDevice(path, format, &refusal);
        case RenderOutputKind::Raw: return ZSS_AudioOpenRawFile(path, format, &refusal);
        case RenderOutputKind::Flac:
            return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Flac, 0, &refusal);
        case RenderOutputKind::Ogg: return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Ogg, 0, &refusal);
        case RenderOutputKind::Wav: break;
    }
    // The longest render this can be decides between a plain WAV and RF64.
    return ZSS_AudioOpenWav(path, format, FrameLimit(options), &refusal);
}

static double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

static void ReportDone(const RenderOptions& options, const RenderJob& job, const RenderResult& result) {
    ZSS_Write("RND_DONE: ");
    ZSS_WriteNumber(static_cast<int64_t>(result.Frames));
    ZSS_Write(" frames (");
    ZSS_WriteNumber(static_cast<int64_t>(result.Frames / options.Rate));
    ZSS_Write(".");
    std::string millis = std::to_string(result.Frames % options.Rate * 1000 / options.Rate);
    ZSS_Write(std::string(3 - millis.size(), '0') + millis);
    if (job.Kind == RenderOutputKind::Nowhere) {
        ZSS_Write(" s), not written (--bench)");
    } else {
        ZSS_Write(" s) to ");
        ZSS_Write(OutputName(job));
    }
    if (result.SongEnded) {
        ZSS_Write("; the song repeats from order ");
        ZSS_WriteNumber(ZSS_Follower().RepeatOrder);
        ZSS_Write(", row ");
        ZSS_WriteNumber(ZSS_Follower().RepeatRow);
    }
    ZSS_WriteLine();
}

// Why the module did not load, as the loader noted it.
static std::string LoadFailure() { return ZSS_Printable(std::string(ZSS_Loaders().Failure.View())); }

// Plays the loaded module through the render device into the job's output.
static int RenderModule(const RenderOptions& options, const RenderJob& job, ZSS_Module* module, int dataFd) {
    ZSS_SetPlayerRules(options.Rules);
    if (!ZSS_InitModulePlay(module)) return Fail("cannot play " + ZSS_Printable(job.Input)), ExitFailed;
    int code = ExitFailed;
    std::string refusal;
    ZSS_AudioSink* sink = OpenOutput(options, job, dataFd, refusal);
    if (sink == nullptr) {
        Fail("cannot write " + OutputName(job) + ": " + refusal);
    } else if (ZSS_StartModulePlay()) {
        ZSS_FollowerStart();
        const double start = ProcessSeconds();
        RenderResult result = RenderSong(options, sink);
        const double seconds = ProcessSeconds() - start;
        ZSS_FollowerStop();
        // For side-by-side benchmarks: audio seconds per processor second of the render loop.
        // With -o -, standard output is kept for PCM alone, even when nothing is written.
        if (options.Bench)
            std::fprintf(options.Output == "-" ? stderr : stdout, "bench: frames=%llu cpu_seconds=%.6f\n",
                         static_cast<unsigned long long>(result.Frames), seconds);
        ZSS_StopModulePlay();
        const std::string failure = ZSS_AudioFailure(sink);
        ZSS_AudioClose(sink);
        sink = nullptr;
        if (result.WriteFailed) {
            Fail("writing " + OutputName(job) + " failed: " + failure);
        } else {
            ReportDone(options, job, result);
            code = ExitOk;
        }
    } else {
        Fail("output did not start");
    }
    ZSS_AudioClose(sink);
    ZSS_DoneModulePlay();
    return code;
}

static int Render(const RenderOptions& options, const RenderJob& job, int dataFd) {
    ZSS_RenderConfigure(options.Rate, !options.Mono, !options.EightBit, options.Trace == RenderTrace::None);
    ZSS_Devices().List[1] = &ZSS_Render().Device;
    ZSS_Devices().Count = 1;
    if (!ZSS_AutoSelectDevice() || !ZSS_InitDevice()) return Fail("the render device did not start"), ExitFailed;
    // After the device's start, which sets the system's volume to its full 128.
    ZSS_SetGlobalVolume(options.Volume);

    ZSS_Module* module = nullptr;
    ZSS_Text name;
    name.Assign(job.Input);
    int code = ExitFailed;
    if (job.Input.size() > 255) {
        Fail("cannot load " + ZSS_Printable(job.Input) + ": the name is longer than 255 bytes");
    } else if (!ZSS_LoadModule(name, module)) {
        Fail("cannot load " + ZSS_Printable(job.Input) + ": " + LoadFailure());
    } else {
        if (!ZSS_Loaders().Shortfall.Empty())
            Fail(ZSS_Printable(job.Input) + " is cut short (" + ZSS_Printable(ZSS_Loaders().Shortfall.View()) +
                 "); rendering what it holds");
        code = RenderModule(options, job, module, dataFd);
        ZSS_FreeModule(module);
    }
    ZSS_DoneDevice();
    return code;
}

// Kinds of file that this host's libsndfile may lack.
static bool Writable(RenderOutputKind kind) {
    if (kind == RenderOutputKind::Flac) return ZSS_AudioContainerWritable(ZSS_AudioContainer::Flac);
    if (kind == RenderOutputKind::Ogg) return ZSS_AudioContainerWritable(ZSS_AudioContainer::Ogg);
    return true;
}

// Refusals that need no rendering, so that nothing is written when one of them holds.
static bool CheckJobs(const std::vector<RenderJob>& jobs, std::string& error) {
    for (const RenderJob& job : jobs) {
        if (!Writable(job.Kind))
            return error = std::string("this system's libsndfile cannot write .") + OutputExtension(job.Kind) +
                           " files",
                   false;
        // No module of the call may be replaced, not only the job's own.
        for (const RenderJob& other : jobs)
            if (!job.Output.empty() && ZSS_SameFile(job.Output.c_str(), other.Input.c_str()))
                return error = "the output would overwrite " + ZSS_Printable(other.Input), false;
    }
    return true;
}

int main(int argc, char** argv) {
    ZSS_IgnoreFileSizeSignal();
    RenderOptions options;
    std::vector<RenderJob> jobs;
    std::string error;
    if (!ParseRenderOptions(argc, argv, options, error)) {
        Fail(error);
        std::fputs("Try 'zssrender --help' for the options.\n", stderr);
        return ExitUsage;
    }
    if (options.Help) {
        std::fputs(RenderUsage(), stdout);
        return ExitOk;
    }
    if (options.Version) {
        std::printf("zssrender (Zentari Sound Server) %s\n", ZSS_LibraryVersion);
        return ExitOk;
    }
    if (!PlanRenders(options, jobs, error) || !CheckJobs(jobs, error)) {
        Fail(error);
        return ExitUsage;
    }
    int dataFd = STDOUT_FILENO;
    if (options.Output == "-") {
        dataFd = ZSS_ConsoleLinesToStandardError();
        if (dataFd < 0) return Fail("standard output is not usable"), ExitFailed;
    }
    ZSS_RegisterLoaders();
    int code = ExitOk;
    // Every module is tried; one that fails does not stop the others.
    for (const RenderJob& job : jobs)
        if (Render(options, job, dataFd) != ExitOk) code = ExitFailed;
    return code;
}
