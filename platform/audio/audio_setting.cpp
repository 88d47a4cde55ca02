// Choosing a sink from ZSS_AUDIO for the emulated machine's cards: the sound device (ALSA), a
// recording or silence, each paced by the machine clock in real time. Apart from the sinks
// themselves (zss_audio), so that a program without the machine (zssrender) links neither the
// clock nor ALSA.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio/audio_sink.h"
#include "platform/audio/audio_sink_internal.h"
#include "platform/host/printable.h"
#include "platform/machine/clock.h"

// Each notice is given once per run; once ALSA has been found missing it is not asked again.
static bool NoDeviceNoticeShown = false;
static bool UnknownSettingNoticeShown = false;

static void Notice(const char* text) { std::fprintf(stderr, "%s\n", text); }

static void Pace(ZSS_AudioSink* sink) {
    uint64_t waitNs = ZSS_AudioPaceWaitNs(sink, machine::TimeNs());
    if (waitNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
}

static ZSS_AudioSink* Paced(ZSS_AudioSink* sink) {
    sink->Pace = sink->Format.Rate > 0 && !machine::FastTime() ? Pace : nullptr;
    sink->PaceStartNs = static_cast<int64_t>(machine::TimeNs());
    return sink;
}

// ZSS_AUDIO, "auto" when unset or empty.
static const char* AudioSetting() {
    const char* setting = std::getenv("ZSS_AUDIO");
    return setting == nullptr || *setting == '\0' ? "auto" : setting;
}

ZSS_AudioSink* ZSS_AudioOpen(const ZSS_AudioFormat& format) {
    const char* setting = AudioSetting();
    if (std::strcmp(setting, "none") == 0) return Paced(ZSS_AudioOpenSilent(format));
    ZSS_AudioFileKind kind = ZSS_AudioFileKind::Wav;
    if (ZSS_AudioFileKindOf(setting, kind)) {
        std::string refusal;
        ZSS_AudioSink* file = ZSS_AudioOpenFile(setting, kind, format, 0, &refusal);
        if (file != nullptr) {
            file->NoticeName = ZSS_Printable(setting);
            ZSS_AudioBoundHeaderLag(file);
            return Paced(file);
        }
        std::fprintf(stderr, "ZSS_AUDIO: cannot write %s: %s; playing silently.\n", ZSS_Printable(setting).c_str(),
                     refusal.c_str());
        return Paced(ZSS_AudioOpenSilent(format));
    }
    if (std::strcmp(setting, "auto") != 0 && !UnknownSettingNoticeShown) {
        UnknownSettingNoticeShown = true;
        std::fprintf(stderr, "ZSS_AUDIO: unknown setting %s; using auto.\n", ZSS_Printable(setting).c_str());
    }
    // In fast time nothing could play at the right speed, so nothing is opened.
    if (machine::FastTime()) return Paced(ZSS_AudioOpenSilent(format));
    if (!NoDeviceNoticeShown) {
        ZSS_AudioSink* alsa = ZSS_AudioOpenAlsa(format);
        // Paced as well: a device that never blocks (ALSA's null device) would let a card run away.
        if (alsa != nullptr) return Paced(alsa);
        NoDeviceNoticeShown = true;
        Notice("ZSS_AUDIO: no sound device; playing silently.");
    }
    return Paced(ZSS_AudioOpenSilent(format));
}

void ZSS_AudioNoCardNotice(const char* cardSettings) {
    static bool shown = false;
    const char* setting = AudioSetting();
    ZSS_AudioFileKind kind = ZSS_AudioFileKind::Wav;
    if (shown || !ZSS_AudioFileKindOf(setting, kind)) return;
    shown = true;
    std::fprintf(stderr,
                 "ZSS_AUDIO: no card plays, and the no-sound device records nothing, so %s is not written; "
                 "%s names a card.\n",
                 ZSS_Printable(setting).c_str(), cardSettings);
}

void ZSS_AudioRepeatNoDeviceNotice() {
    if (!NoDeviceNoticeShown) return;
    // After the program's own lines, which may wait in standard output's buffer.
    std::fflush(stdout);
    Notice("ZSS_AUDIO: no sound device; the music played silently.");
}

void ZSS_AudioCheckSetting() {
    const char* setting = AudioSetting();
    ZSS_AudioFileKind kind = ZSS_AudioFileKind::Wav;
    if (std::strcmp(setting, "none") == 0 || ZSS_AudioFileKindOf(setting, kind)) return;
    ZSS_AudioClose(ZSS_AudioOpen({44100, 2, 16}));
}
