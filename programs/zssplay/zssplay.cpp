// zssplay: loads one module, plays it until a key is pressed, and shuts down in reverse order.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/device.h"
#include "core/engine.h"
#include "core/platform.h"
#include "core/system.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "platform/host/printable.h"
#include "platform/host/quality_setting.h"
#include "platform/host/rules_setting.h"
#include "player/player.h"

static ZSS_Text FileName;
static ZSS_Module* Module = nullptr;
static constexpr uint32_t DrainLimit = 4096;

static int Finish(int code) {
    ZSS_PlatformShutdown();
    return code;
}

// The loader's reason, after the line above (which may still wait in standard output's buffer).
static void SayWhyNotLoaded(const char* file) {
    std::fflush(stdout);
    const std::string_view reason = ZSS_Loaders().Failure.View();
    std::fprintf(stderr, "zssplay: cannot load %s: %s\n", ZSS_Printable(file).c_str(),
                 reason.empty() ? "no reason given" : ZSS_Printable(reason).c_str());
}

int main(int argc, char** argv) {
    ZSS_PlatformStartup();
    ZSS_SetPlayerRules(ZSS_RulesFromEnvironment());
    // The software-mixed devices mix with it from their start; the Gravis cards keep their own.
    ZSS_MixQualityChoice() = ZSS_QualityFromEnvironment();
    if (argc < 2) {
        ZSS_WriteLine("PLY_FAIL: No filename specified!");
        ZSS_WriteLine();
        return Finish(0);
    }
    ZSS_WriteLine();
    FileName.Assign(argv[1], std::strlen(argv[1]));

    ZSS_InitSystem();
    if (!ZSS_AutoSelectDevice()) {
        ZSS_WriteLine("PLY_FAIL: No devices available for playback!");
        return Finish(1);
    }
    if (!ZSS_InitDevice()) {
        ZSS_WriteLine("PLY_FAIL: Could not initialize selected device!");
        return Finish(1);
    }

    ZSS_WriteLine();
    ZSS_WriteLine("PLY_LOAD: Loading module...");
    if (!ZSS_LoadModule(FileName, Module)) {
        ZSS_WriteLine("PLY_FAIL: Failed to load module!");
        SayWhyNotLoaded(argv[1]);
        ZSS_DoneDevice();
        return Finish(1);
    }
    if (!ZSS_Loaders().Shortfall.Empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "zssplay: %s is cut short (%s); playing what it holds.\n", ZSS_Printable(argv[1]).c_str(),
                     ZSS_Printable(ZSS_Loaders().Shortfall.View()).c_str());
    }
    ZSS_InitModulePlay(Module);
    ZSS_WriteLine("PLY_PLAY: Starting playback...");
    ZSS_StartModulePlay();
    ZSS_WriteLine("PLY_PLAY: Playing... (Press any key to exit)");

    // The key stays waiting: the drain below consumes it.
    for (;;) {
        ZSS_KeyWaitPause();
        if (ZSS_KeyPressed()) break;
    }

    ZSS_WriteLine("PLY_PLAY: Stopping playback.");
    ZSS_StopModulePlay();
    ZSS_WriteLine("PLY_DONE: Shutting down module player.");
    ZSS_DoneModulePlay();
    ZSS_WriteLine("PLY_DONE: Freeing up module.");
    ZSS_FreeModule(Module);
    ZSS_DoneDevice();

    // Bounded, so that an endless stream on standard input cannot keep the program from ending.
    for (uint32_t drained = 0; drained < DrainLimit && ZSS_KeyPressed(); ++drained) ZSS_ReadKey();
    return Finish(0);
}
