// ztrplay: the full-screen module player.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/engine.h"
#include "core/device.h"
#include "core/platform.h"
#include "core/system.h"
#include "core/voice.h"
#include "module/loader.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/host/printable.h"
#include "platform/host/quality_setting.h"
#include "platform/host/rules_setting.h"
#include "player/player.h"
#include "programs/ztrplay/credits.h"
#include "programs/ztrplay/program_state.h"
#include "programs/ztrplay/status_screen.h"

static constexpr uint8_t KeyEsc = 27;
static constexpr uint8_t ScanUp = 72;
static constexpr uint8_t ScanLeft = 75;
static constexpr uint8_t ScanRight = 77;
static constexpr uint8_t ScanDown = 80;

static void NoModuleName() {
    ZSS_WriteLine("ZTR_PLAY: WARNING! No Internal Default Module Name Specified!");
    ZSS_WriteLine("ZTR_PLAY: ERROR! NO MODULE NAME SPECIFIED!");
}

// At most what the key queue holds: once piped input has ended, an Esc is always waiting.
static constexpr uint32_t DiscardLimit = 256;

static void DiscardKeys() {
    for (uint32_t discarded = 0; discarded < DiscardLimit && ZSS_KeyPressed(); ++discarded) ZSS_ReadKey();
}

// The periodic routine reads the global volume on another thread.
static void StepGlobalVolume(int step) {
    int value = ZSS_LoadShared(ZSS_Voices().GlobalVolume);
    if ((step > 0 && value < 128) || (step < 0 && value > 0)) ZSS_StoreShared(ZSS_Voices().GlobalVolume, value + step);
}

static void PreviousOrder() {
    uint16_t order = ZSS_GetOrderPosition();
    if (order > 0) ZSS_SetOrderPosition(static_cast<uint16_t>(order - 1));
}

static void NextOrder() {
    uint16_t order = ZSS_GetOrderPosition();
    if (static_cast<int>(order) < static_cast<int>(LoadedModule->SongLength) - 1)
        ZSS_SetOrderPosition(static_cast<uint16_t>(order + 1));
}

// The frame and the global section are drawn with the first pass, and again with the first pass
// after the quiet mode, which clears them.
static bool WholeScreenDue = true;

static void MultitaskMode() {
    DiscardKeys();
    ZSS_ScreenBeginFrame();
    ZSS_TextColour(1);
    ZSS_TextBackground(0);
    ZSS_Window(1, 1, ZSS_SCREEN_COLUMNS, ZSS_SCREEN_ROWS);
    ZSS_ClearScreen();
    ZSS_GotoXY(3, 3);
    ZSS_ScreenWriteLine(std::string(" \xFE ZTRPLAY ") + ProgramVersion +
                        " MULTITASK MODE. PRESS ESC TO RETURN NORMAL MODE.");
    ZSS_ScreenEndFrame();
    uint8_t key;
    do {
        ZSS_ReleaseTimeSlice();
        key = ZSS_ReadKey();
    } while (key != KeyEsc);
    DiscardKeys();
    WholeScreenDue = true;
}

static void HandleKey(uint8_t key) {
    switch (key) {
        case KeyEsc: QuitRequested = true; break;
        case '+': StepGlobalVolume(2); break;
        case '-': StepGlobalVolume(-2); break;
        case 'M':
        case 'm': MultitaskMode(); break;
        case 0: {
            uint8_t scan = ZSS_ReadKey();
            if (scan == ScanUp || scan == ScanLeft)
                PreviousOrder();
            else if (scan == ScanRight || scan == ScanDown)
                NextOrder();
            break;
        }
        default: break;
    }
}

// Returns the exit code.
// A module file that ends early plays what it holds; this says where it ends.
static void SayWhatIsMissing() {
    if (ZSS_Loaders().Shortfall.Empty()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "ztrplay: %s is cut short (%s); playing what it holds.\n",
                 ZSS_Printable(ModuleFileName.View()).c_str(), ZSS_Printable(ZSS_Loaders().Shortfall.View()).c_str());
}

static int StartUp(int argc, char** argv) {
    ZSS_WriteLine();
    ZSS_WriteLine(std::string("ZTR_PLAY: Zentari's Module Player version ") + ProgramVersion + " for " +
                  ZSS_PlatformName);
    ZSS_WriteLine();
    if (argc < 2) {
        ZSS_WriteLine("ZTR_PLAY: WARNING! No Module Name Specified In Command Line!");
        NoModuleName();
        return 1;
    }
    ModuleFileName.Assign(argv[1]);
    ZSS_WriteLine(std::string("ZTR_PLAY: Using Specified Filename: ") + std::string(ModuleFileName.View()));
    ZSS_WriteLine();
    ZSS_InitSystem();
    ZSS_WriteLine();
    if (!ZSS_LoadModule(ModuleFileName, LoadedModule)) {
        ZSS_WriteLine("ZTR_PLAY: ERROR! FAILED TO LOAD MODULE!");
        // The loader's reason, after that line (which may still wait in standard output's buffer).
        std::fflush(stdout);
        const std::string_view reason = ZSS_Loaders().Failure.View();
        std::fprintf(stderr, "ztrplay: cannot load %s: %s\n", ZSS_Printable(argv[1]).c_str(),
                     reason.empty() ? "no reason given" : ZSS_Printable(reason).c_str());
        return 1;
    }
    ZSS_WriteLine("ZTR_PLAY: Module Successfully Loaded.");
    SayWhatIsMissing();
    ZSS_WriteLine("ZTR_PLAY: Selecting Sound Device Automatically...");
    // Without a working device there would be no voice table to play on or to show.
    if (!ZSS_AutoSelectDevice() || !ZSS_InitDevice()) {
        ZSS_WriteLine("ZTR_PLAY: ERROR! FAILED TO INITIALIZE SOUND DEVICE!");
        ZSS_FreeModule(LoadedModule);
        return 1;
    }
    return 0;
}

static int MainLoop() {
    if (!ZSS_InitModulePlay(LoadedModule)) {
        ZSS_WriteLine("ZTR_PLAY: ERROR WHILE LOADING SAMPLES!");
        ZSS_FreeModule(LoadedModule);
        ZSS_DoneDevice();
        return 0;
    }
    ZSS_StartModulePlay();
    // The keyboard takes the terminal before the full screen does, so that each gives back
    // the mode it found. Asking consumes nothing.
    ZSS_KeyPressed();
    ZSS_EnterFiftyLineMode();
    // The screen is drawn all the same; without a terminal to show it the user must still learn
    // that the music is playing and how to stop it.
    if (std::string reason = ZSS_TerminalDisplayUnavailable(); !reason.empty())
        std::fprintf(stderr, "ztrplay: no full screen, as %s; the music plays, Esc stops it.\n", reason.c_str());
    QuitRequested = false;
    WholeScreenDue = true;
    while (!QuitRequested) {
        DrawScreenPass(WholeScreenDue);
        WholeScreenDue = false;
        if (ZSS_KeyPressed()) HandleKey(ZSS_ReadKey());
        ZSS_KeyWaitPause();
    }
    ZSS_GotoXY(1, 45);
    ZSS_ScreenWriteLine();
    ShowCredits();
    // The full screen covered what the platform and the loader said at start-up.
    if (ZSS_TerminalDisplayUnavailable().empty()) {
        ZSS_PlatformRepeatNotices();
        SayWhatIsMissing();
    }
    ZSS_StopModulePlay();
    ZSS_DoneModulePlay();
    ZSS_FreeModule(LoadedModule);
    ZSS_DoneDevice();
    return 0;
}

int main(int argc, char** argv) {
    ZSS_PlatformStartup();
    ZSS_SetPlayerRules(ZSS_RulesFromEnvironment());
    // The software-mixed devices mix with it from their start; the Gravis cards keep their own.
    ZSS_MixQualityChoice() = ZSS_QualityFromEnvironment();
    int code = StartUp(argc, argv);
    if (code == 0 && LoadedModule != nullptr) code = MainLoop();
    ZSS_PlatformShutdown();
    return code;
}
