// Start-up of the DOS build's platform: the emulated PC is powered on, the DPMI host and the BIOS
// take their start state, and the machine's event thread begins to run.
#include <cstdlib>

#include "core/platform.h"
#include "platform/audio/audio_sink.h"
#include "platform/dos/bios.h"
#include "platform/dos/dpmi.h"
#include "platform/host/file_size_signal.h"
#include "platform/machine/clock.h"
#include "platform/machine/dma8237.h"
#include "platform/machine/gf1.h"
#include "platform/machine/hardware_config.h"
#include "platform/machine/machine.h"
#include "platform/machine/soundblaster.h"

// The sound hardware: the DMA controllers, and the cards that ZSS_HARDWARE plugs in, playing
// through the host sink that ZSS_AUDIO chooses.
static const ZSS_CardAudioOps HostAudio = {ZSS_AudioOpen, ZSS_AudioWrite, ZSS_AudioClose};

// A card answers only where BLASTER or ULTRASND says, as one jumpered to match it.
// Returns whether a card was plugged in.
static bool PlugInSoundHardware() {
    machine::DmaReset();
    machine::HardwareConfig hardware = machine::HardwareFromEnvironment(machine::DOS_DEFAULT_HARDWARE);
    bool plugged = false;
    machine::SoundBlasterJumpers jumpers;
    if (hardware.SoundBlaster && machine::SoundBlasterJumpersFrom(std::getenv("BLASTER"), &jumpers)) {
        machine::SoundBlasterPlugIn(hardware.DspMajor, hardware.DspMinor, jumpers, &HostAudio);
        plugged = true;
    }
    uint16_t gusPort;
    if (hardware.Gus && machine::Gf1PortFrom(std::getenv("ULTRASND"), &gusPort)) {
        machine::Gf1PlugIn(gusPort, hardware.GusDramKb, hardware.GusRevision, &HostAudio);
        plugged = true;
    }
    return plugged;
}

void ZSS_PlatformStartup() {
    ZSS_IgnoreFileSizeSignal();
    machine::Stop();
    machine::Reset();
    ZSS_DpmiReset();
    ZSS_BiosReset();
    // A card's sink opens only when output starts; its notice must come before any full screen.
    if (PlugInSoundHardware())
        ZSS_AudioCheckSetting();
    else
        ZSS_AudioNoCardNotice("BLASTER or ULTRASND");
    // The program's own thread: in fast time the machine runs only while it waits, from its
    // very start.
    machine::AttachProgramThread();
    machine::Start();
}

void ZSS_PlatformShutdown() {
    machine::Stop();
    machine::SoundBlasterUnplug();
    machine::Gf1Unplug();
    machine::Reset();
    machine::DetachProgramThread();
}

void ZSS_PlatformRepeatNotices() { ZSS_AudioRepeatNoDeviceNotice(); }

void ZSS_KeyWaitPause() {}
