// Start-up of the OS/2 build's platform: the machine clock runs the audio system and the card's
// timer; a GF1 card named by ZSS_HARDWARE gets its kernel driver "ULTRA1$".
#include "core/platform.h"
#include "platform/audio/audio_sink.h"
#include "platform/host/file_size_signal.h"
#include "platform/machine/clock.h"
#include "platform/machine/gf1.h"
#include "platform/machine/hardware_config.h"
#include "platform/machine/machine.h"
#include "platform/os2/dart_audio.h"
#include "platform/os2/doscalls.h"
#include "platform/os2/ultra1_driver.h"

static const ZSS_CardAudioOps HostAudio = {ZSS_AudioOpen, ZSS_AudioWrite, ZSS_AudioClose};

static void InstallCardDriver() {
    const machine::HardwareConfig hardware = machine::HardwareFromEnvironment(machine::OS2_DEFAULT_HARDWARE);
    if (!hardware.Gus) return;
    if (!machine::Gf1PlugIn(os2emu::ULTRA1_PORT, hardware.GusDramKb, hardware.GusRevision, &HostAudio)) return;
    const uint32_t memoryKb = machine::Gf1Snapshot().DramSize / 1024;
    os2emu::Ultra1Install(os2emu::ULTRA1_PORT, memoryKb, os2emu::Ultra1CardTypeFor(hardware.GusRevision),
                      os2emu::ULTRA1_DEFAULT_VERSION);
}

void ZSS_PlatformStartup() {
    ZSS_IgnoreFileSizeSignal();
    machine::Stop();
    machine::Reset();
    InstallCardDriver();
    // DART's sink opens only when output starts; its notice must come before any full screen.
    ZSS_AudioCheckSetting();
    // The program's own thread: in fast time the machine runs only while it waits, from its
    // very start.
    machine::AttachProgramThread();
    machine::Start();
}

void ZSS_PlatformShutdown() {
    os2emu::DartAudioShutdown();
    os2emu::Ultra1Remove();
    machine::Stop();
    machine::Gf1Unplug();
    machine::Reset();
    machine::DetachProgramThread();
}

void ZSS_PlatformRepeatNotices() { ZSS_AudioRepeatNoDeviceNotice(); }

void ZSS_KeyWaitPause() { DosSleep(32); }

// OS/2 is a flat 32-bit system: there are no segments to write through.
uint8_t* ZSS_SelectorAddress(uint16_t, uint32_t, uint32_t) { return nullptr; }
