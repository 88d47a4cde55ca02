// Which names are one file, so that no output of a program replaces the module it reads.
#pragma once
#include <sys/stat.h>

#include <string>

// True when both names reach the same file (the same device and inode once symbolic links are
// followed), as a hard link or a symbolic link to it does. False when either cannot be reached.
bool ZSS_SameFile(const char* a, const char* b);

// Remembers the file that was opened as `path` (its fstat) as the module being played; the last
// one noted replaces any before it.
void ZSS_NoteModuleFile(const char* path, const struct stat& info);

// The name the module was read under when `info` (an fstat of an output about to be written) is
// that module's file, or null.
const char* ZSS_ModuleFileAt(const struct stat& info);
