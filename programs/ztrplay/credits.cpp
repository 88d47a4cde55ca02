/*
 * Leaves the full screen and prints the versions of the program, the compiler and the library as
 * ordinary lines. The main loop calls it before it stops the module, so the text appears while
 * playback still runs.
 */
#include "programs/ztrplay/credits.h"

#include <string>

#include "core/system.h"
#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "programs/ztrplay/program_state.h"

static const std::string Bullet(1, Square);

// The preprocessor picks one branch at build time. Clang defines __GNUC__ too, so its own test has
// to come first; the other way round a Clang build would report itself as GNU C++.
static std::string ToolchainLine() {
    auto version = [](int major, int minor, int patch) {
        return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    };
#if defined(__clang__)
    return "Clang C++ Version : " + version(__clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
    return "GNU C++ Version : " + version(__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
    return "C++ Version : unknown";
#endif
}

void ShowCredits() {
    ZSS_TextColour(7);
    ZSS_TextBackground(0);
    // Back to 80x25: the terminal leaves the full screen, and what follows is normal line output.
    ZSS_TextMode(ZSS_TEXT_C80);
    ZSS_ClearScreen();
    ZSS_WriteLine(Bullet + " Zentari's Module Player version " + ProgramVersion + " for " + ZSS_PlatformName +
                  AuthorCredit);
    ZSS_WriteLine(Bullet + " SECOND OFFICIAL RELEASE : Codename \"" + ReleaseCodename + "\" [" + ZSS_BuildDate +
                  "]");
    ZSS_WriteLine(Bullet + " Compiled by : " + ZSS_BuilderName + " at " + ZSS_BuildTime);
    ZSS_WriteLine(Bullet + " " + ToolchainLine());
    ZSS_WriteLine(Bullet + " ZSS Version : " + ZSS_LibraryVersion);
    ZSS_WriteLine();
}
