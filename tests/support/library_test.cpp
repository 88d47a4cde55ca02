/*
 * Ends a play in three steps that all run even when an earlier one fails; the caller's pointer is
 * kept unless the module was freed.
 */
#include "tests/support/library_test.h"

#include "module/loader.h"
#include "player/player.h"

bool EndModulePlay(ZSS_Module*& module) {
    const bool stopped = ZSS_StopModulePlay();
    const bool released = ZSS_DoneModulePlay();
    const bool freed = ZSS_FreeModule(module);
    EXPECT_TRUE(stopped) << "the play would not stop";
    EXPECT_TRUE(released) << "the play would not be released";
    EXPECT_TRUE(freed) << "the module would not be freed";
    if (freed) module = nullptr;
    return stopped && released && freed;
}
