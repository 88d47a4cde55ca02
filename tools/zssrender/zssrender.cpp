// zssrender: plays modules through the software mixer into sound files or raw PCM, as fast as
// the machine allows, with a device of its own that no build's device list carries.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "core/device.h"
#include "core/engine.h"
#include "core/system.h"
#include "core/voice.h"
#include "core/rules.h"
#include "mixer/mix_quality.h"
#include "module/loader.h"
#include "platform/audio/audio_sink.h"
#include "platform/console/console.h"
#include "platform/host/file_size_signal.h"
#include "platform/host/file_identity.h"
#include "platform/host/printable.h"
#include "player/player.h"
#include "render/render_device.h"
#include "render/song_follower.h"
#include "render/song_time.h"
#include "tools/zssrender/render_info.h"
#include "tools/zssrender/render_options.h"
#include "tools/zssrender/render_progress.h"

namespace {
enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct RenderResult {
    uint64_t Frames = 0;
    bool SongEnded = false;
    bool WriteFailed = false;
};

// What one render of a module does with the device's frames besides writing them: float frames
// become 24-bit ones, and a measuring pass (--normalize) finds their peak.
struct RenderPass {
    bool FloatFrames = false;  // the device gives floats
    bool To24Bits = false;
    bool Measure = false;      // nothing written; the peak kept
    float Peak = 0;
};
}  // namespace

static void Fail(const std::string& text) { std::fprintf(stderr, "zssrender: %s\n", text.c_str()); }

// The output as messages name it; file names are shown with their control bytes escaped.
static std::string OutputName(const RenderJob& job) {
    return job.Kind == RenderOutputKind::StandardOutput ? "standard output" : ZSS_Printable(job.Output);
}

static uint64_t FrameLimit(const RenderOptions& options) {
    return options.Frames == 0 ? uint64_t{MaxDefaultSeconds} * options.Rate * options.Loops : options.Frames;
}

static uint64_t StartFrames(const RenderOptions& options) {
    return (options.StartMicroseconds * options.Rate + 500000) / 1000000;
}

// Float frames into packed 24-bit ones in place (each shorter than what it was made from), 1.0
// being full scale, rounded down and clipped as the 16-bit output is.
static void FloatsTo24Bits(uint8_t* bytes, uint64_t values) {
    for (uint64_t i = 0; i < values; ++i) {
        float x;
        std::memcpy(&x, bytes + 4 * i, sizeof x);
        double y = std::floor(static_cast<double>(x) * 8388608.0);
        y = y > -8388608.0 ? y : -8388608.0;
        y = y < 8388607.0 ? y : 8388607.0;
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(y));
        bytes[3 * i] = static_cast<uint8_t>(v);
        bytes[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

static float FloatPeak(const uint8_t* bytes, uint64_t values, float peak) {
    for (uint64_t i = 0; i < values; ++i) {
        float x;
        std::memcpy(&x, bytes + 4 * i, sizeof x);
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

// Writes out what the device's buffer keeps.
static bool Flush(ZSS_AudioSink* sink, RenderPass& pass) {
    uint32_t frames = 0;
    uint8_t* kept = const_cast<uint8_t*>(ZSS_RenderKept(frames));
    ZSS_RenderClearKept();
    const uint64_t values = uint64_t{frames} * ZSS_RenderFrameBytes() / 4;
    if (pass.Measure) {
        pass.Peak = FloatPeak(kept, values, pass.Peak);
        return true;
    }
    if (pass.To24Bits) FloatsTo24Bits(kept, values);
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
// With --start the song first passes to that time, and the block that holds it is kept from there.
static RenderResult RenderSong(const RenderOptions& options, ZSS_AudioSink* sink, RenderPass& pass,
                               RenderProgress& progress) {
    RenderResult result;
    const bool untilRepeat = options.Frames == 0;
    const uint64_t limit = FrameLimit(options);
    VoiceTrace voices;
    uint32_t passes = 1;
    // The end of a pass: the next one starts there, or the song has ended.
    auto passEnds = [&] {
        if (passes >= options.Loops) return true;
        ZSS_FollowerNextPass();
        ++passes;
        return false;
    };
    // Start on the first tick's call, so that frame 0 is the start of the first row.
    ZSS_RenderFromFirstTick();
    bool held = false;
    if (options.StartMicroseconds != 0) {
        const ZSS_SeekResult seek = ZSS_RenderSeek(StartFrames(options));
        const uint32_t before = ZSS_RenderMixPending();
        ZSS_RenderDropFront(seek.Ended ? 0 : before);
        held = true;
        if (seek.Ended && untilRepeat && passEnds()) {
            result.SongEnded = true;
            held = false;
        }
    }
    while (!result.SongEnded && result.Frames < limit) {
        if (!held) {
            ZSS_FollowerNextCall();
            ZSS_RenderNextBlock();
            // The block of the row that comes round again is the first of the repeat: not written.
            if (untilRepeat && ZSS_Follower().Repeated && passEnds()) {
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
        }
        held = false;
        uint32_t mixed = 0;
        const uint8_t* block = ZSS_RenderMixedBlock(mixed);
        const uint32_t frames = ZSS_RenderKeepBlock(limit - result.Frames);
        if (frames == 0) break;  // no block was mixed: the player has stopped
        if (options.Trace == RenderTrace::Voices) voices.Add(block, std::size_t{frames} * ZSS_RenderFrameBytes());
        result.Frames += frames;
        if (ZSS_RenderBufferFull() && !Flush(sink, pass)) {
            result.WriteFailed = true;
            break;
        }
        progress.Update(result.Frames);
    }
    voices.Emit();
    if (!result.WriteFailed && !Flush(sink, pass)) result.WriteFailed = true;
    progress.End();
    return result;
}

static ZSS_AudioSink* OpenOutput(const RenderOptions& options, const RenderJob& job, int dataFd,
                                 std::string& refusal) {
    const uint16_t bits = options.EightBit                                     ? 8
                          : options.SampleFormat == RenderSampleFormat::S24 ? 24
                          : options.SampleFormat == RenderSampleFormat::F32 ? 32
                                                                            : 16;
    ZSS_AudioFormat format{options.Rate, static_cast<uint16_t>(options.Mono ? 1 : 2), bits};
    const char* path = job.Output.c_str();
    // Without -f a file is only created, never opened over one made since Kept looked.
    const bool keep = !options.Force;
    switch (job.Kind) {
        case RenderOutputKind::Nowhere: return ZSS_AudioOpenSilent(format);
        case RenderOutputKind::StandardOutput: return ZSS_AudioOpenRaw(dataFd, format);
        case RenderOutputKind::Device: return ZSS_AudioOpenRawDevice(path, format, &refusal);
        case RenderOutputKind::Raw: return ZSS_AudioOpenRawFile(path, format, &refusal, keep);
        case RenderOutputKind::Flac:
            return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Flac, 0, &refusal, keep);
        case RenderOutputKind::Ogg:
            return ZSS_AudioOpenSoundFile(path, format, ZSS_AudioContainer::Ogg, 0, &refusal, keep);
        case RenderOutputKind::Wav: break;
    }
    // The longest render this can be decides between a plain WAV and RF64.
    return ZSS_AudioOpenWav(path, format, FrameLimit(options), &refusal, keep);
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

static std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static void SayKept(const RenderJob& job) { Fail(OutputName(job) + " exists; it is kept (-f replaces it)"); }

// Files are kept unless -f is given; devices and standard output are written as ever, and
// whatever else the name is (a FIFO, say) the sink refuses with its own reason. This look
// before anything is rendered spares a render; the sink's open, which only creates the file,
// keeps one made after it too.
static bool Kept(const RenderOptions& options, const RenderJob& job) {
    struct stat info {};
    if (options.Force || job.Output.empty() || job.Kind == RenderOutputKind::Device ||
        ::stat(job.Output.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    SayKept(job);
    return true;
}

// The frames the render is expected to make, for the progress line.
static uint64_t ExpectedFrames(const RenderOptions& options, ZSS_Module* module) {
    const uint64_t limit = FrameLimit(options);
    uint64_t frames = options.Frames;
    if (frames == 0) {
        const uint64_t pass = PassFrames(options, module, limit);
        frames = pass * options.Loops;
        const uint64_t start = StartFrames(options);
        frames = frames > start ? frames - start : 0;
    }
    return frames < limit ? frames : limit;
}

// Why the player did not take a loaded module: its channels, or else memory.
static std::string PlayFailure(const ZSS_Module* module) {
    if (module->ChannelCount > ZSS_ROWBUFFER_CHANNELS)
        return std::to_string(module->ChannelCount) + " channels; the player plays at most " +
               std::to_string(ZSS_ROWBUFFER_CHANNELS);
    return "out of memory";
}

// Plays the loaded module through the render device into the job's output; the channels of
// `muted` (bit c for channel c + 1) play unheard.
static int RenderModule(const RenderOptions& options, const RenderJob& job, ZSS_Module* module, int dataFd,
                        RenderPass& pass, uint32_t muted) {
    if (options.Stems && Kept(options, job)) return ExitFailed;
    ZSS_SetPlayerRules(options.Rules);
    if (!ZSS_InitModulePlay(module))
        return Fail("cannot play " + ZSS_Printable(job.Input) + ": " + PlayFailure(module)), ExitFailed;
    for (uint32_t c = 0; c < ZSS_MAX_VOICES; ++c) ZSS_Voices().Table[c].Mute = (muted >> c) & 1u;
    int code = ExitFailed;
    std::string refusal;
    RenderProgress progress;
    const bool shown =
        !options.Quiet && !pass.Measure && options.Trace == RenderTrace::None && ::isatty(STDERR_FILENO);
    if (shown) progress.Begin(true, ZSS_Printable(BaseName(job.Input)), ExpectedFrames(options, module));
    ZSS_AudioSink* sink = OpenOutput(options, job, dataFd, refusal);
    if (sink == nullptr) {
        if (refusal == ZSS_AudioFileExists)
            SayKept(job);
        else
            Fail("cannot write " + OutputName(job) + ": " + refusal);
    } else if (ZSS_StartModulePlay()) {
        ZSS_FollowerStart();
        const double start = ProcessSeconds();
        RenderResult result = RenderSong(options, sink, pass, progress);
        const double seconds = ProcessSeconds() - start;
        ZSS_FollowerStop();
        // For side-by-side benchmarks: audio seconds per processor second of the render loop.
        // With -o -, standard output is kept for PCM alone, even when nothing is written.
        if (options.Bench && !pass.Measure)
            std::fprintf(options.Output == "-" ? stderr : stdout, "bench: frames=%llu cpu_seconds=%.6f\n",
                         static_cast<unsigned long long>(result.Frames), seconds);
        ZSS_StopModulePlay();
        const std::string failure = ZSS_AudioFailure(sink);
        ZSS_AudioClose(sink);
        sink = nullptr;
        if (result.WriteFailed) {
            Fail("writing " + OutputName(job) + " failed: " + failure);
        } else {
            if (!pass.Measure) ReportDone(options, job, result);
            code = ExitOk;
        }
    } else {
        Fail("output did not start");
    }
    ZSS_AudioClose(sink);
    ZSS_DoneModulePlay();
    return code;
}

static int RenderOnce(const RenderOptions& options, const RenderJob& job, int dataFd, RenderPass& pass) {
    ZSS_RenderConfigure(options.Rate, !options.Mono, !options.EightBit, options.Trace == RenderTrace::None);
    if (pass.FloatFrames) ZSS_RenderUseFloat();
    // Before the module's samples are loaded: an interpolating kernel reads copies made then.
    ZSS_MixQualityChoice() = options.Quality;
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
        if (options.Stems) {
            // One render per channel played, each with that channel alone.
            code = ExitOk;
            for (uint32_t c = 0; c < module->ChannelCount && c < ZSS_MAX_VOICES; ++c) {
                if ((options.Muted >> c) & 1u) continue;
                RenderJob stem = job;
                if (!stem.Output.empty() && stem.Kind != RenderOutputKind::Device) stem.Output = StemName(job.Output, c + 1);
                if (RenderModule(options, stem, module, dataFd, pass, ~(1u << c)) != ExitOk) code = ExitFailed;
            }
        } else {
            code = RenderModule(options, job, module, dataFd, pass, options.Muted);
        }
        ZSS_FreeModule(module);
    }
    ZSS_DoneDevice();
    return code;
}

// --normalize renders twice: first to nowhere in float, for the peak, then with the gain that puts
// the peak at NormalizePeakDecibels.
static int Render(const RenderOptions& options, const RenderJob& job, int dataFd) {
    // A stem's name is known only once the module has its channels.
    if (!options.Stems && Kept(options, job)) return ExitFailed;
    RenderPass pass;
    pass.FloatFrames = options.SampleFormat != RenderSampleFormat::S16;
    pass.To24Bits = options.SampleFormat == RenderSampleFormat::S24;
    if (!options.Normalize) return RenderOnce(options, job, dataFd, pass);

    RenderOptions measuring = options;
    measuring.Trace = RenderTrace::None;
    RenderJob nowhere{job.Input, "", RenderOutputKind::Nowhere};
    RenderPass measure;
    measure.FloatFrames = true;
    measure.Measure = true;
    const int code = RenderOnce(measuring, nowhere, dataFd, measure);
    if (code != ExitOk) return code;
    RenderOptions normalized = options;
    const double peakDecibels = measure.Peak > 0 ? 20.0 * std::log10(static_cast<double>(measure.Peak)) : 0.0;
    normalized.GainDecibels = measure.Peak > 0 ? NormalizePeakDecibels - peakDecibels : 0.0;
    normalized.Quality.Gain = ZSS_GainFactor(normalized.GainDecibels);
    ZSS_Write("RND_GAIN: peak ");
    char figures[96];
    std::snprintf(figures, sizeof figures, "%.2f dBFS, gain %+.2f dB", peakDecibels, normalized.GainDecibels);
    ZSS_WriteLine(figures);
    return RenderOnce(normalized, job, dataFd, pass);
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
    // Only errors reach the terminal: the console's lines are kept aside.
    std::string quietLines;
    if (options.Quiet || options.Info) ZSS_ConsoleCapture(&quietLines);
    if (options.Info) {
        ZSS_RegisterLoaders();
        int code = ExitOk;
        for (const std::string& input : options.Inputs)
            if (!PrintModuleInfo(options, input)) code = ExitFailed;
        return code;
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
