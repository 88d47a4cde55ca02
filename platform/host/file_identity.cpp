/*
 * Tells files apart by device and inode, and keeps one process-wide record of the last module
 * noted, against which a later fstat result is compared.
 */
#include "platform/host/file_identity.h"

// The one rule for "the same file", whichever way the two were reached.
static bool SameIdentity(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ZSS_SameFile(const char* a, const char* b) {
    struct stat sa {}, sb {};
    return a != nullptr && b != nullptr && ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && SameIdentity(sa, sb);
}

static bool ModuleNoted = false;
static struct stat ModuleInfo {};
static std::string ModuleName;

void ZSS_NoteModuleFile(const char* path, const struct stat& info) {
    ModuleNoted = true;
    ModuleInfo = info;
    ModuleName = path;
}

const char* ZSS_ModuleFileAt(const struct stat& info) {
    // Points into ModuleName, so the next ZSS_NoteModuleFile may invalidate it.
    return ModuleNoted && SameIdentity(ModuleInfo, info) ? ModuleName.c_str() : nullptr;
}
